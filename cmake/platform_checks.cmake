# Where Linux, macOS and the BSDs differ, the build asks the system what it
# has instead of guessing from the operating system's name. The answers go to
# quav_platform_config.h beside quav_version.h (generated/, on quav_files's
# include path), each as a QUAV_HAVE_... macro that is 0 or 1.

include(CheckIncludeFileCXX)
include(CheckSymbolExists)

# A durable write on macOS: fsync(2) there only hands the data to the drive,
# whose cache may still lose it; fcntl(F_FULLFSYNC) asks the drive to flush.
check_symbol_exists(F_FULLFSYNC "fcntl.h" QUAV_HAVE_F_FULLFSYNC)

# sync_file_range (Linux) starts writing a file's pages to the disk without
# waiting, so the fsync that follows a long write waits for less; elsewhere
# there is no such hint and fsync does it all.
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_symbol_exists(sync_file_range "fcntl.h" QUAV_HAVE_SYNC_FILE_RANGE)
unset(CMAKE_REQUIRED_DEFINITIONS)

# pipe2 (Linux, the BSDs) opens both ends close-on-exec at once; macOS lacks
# it, and there pipe() is followed by fcntl(FD_CLOEXEC).
check_symbol_exists(pipe2 "unistd.h;fcntl.h" QUAV_HAVE_PIPE2)

# strerror_l (POSIX 2008: glibc, FreeBSD 13, musl) gives an errno's words in
# a locale of the caller's choosing, the C one for English whatever the
# environment says; without it strerror_r, in the locale the program is in.
# A definition on platform/errors alone, which sits below the generated header.
check_symbol_exists(strerror_l "string.h;locale.h" QUAV_HAVE_STRERROR_L)

# openpty and login_tty for the tests' pseudo-terminals: <pty.h> and <utmp.h>
# on Linux, <util.h> on macOS, NetBSD and OpenBSD, <libutil.h> on FreeBSD.
check_include_file_cxx(pty.h QUAV_HAVE_PTY_H)
check_include_file_cxx(util.h QUAV_HAVE_UTIL_H)
check_include_file_cxx(libutil.h QUAV_HAVE_LIBUTIL_H)
if(QUAV_HAVE_PTY_H)
  set(quav_pty_headers "pty.h;utmp.h")
elseif(QUAV_HAVE_UTIL_H)
  set(quav_pty_headers "util.h")
elseif(QUAV_HAVE_LIBUTIL_H)
  set(quav_pty_headers "sys/types.h;libutil.h")
endif()

# The library openpty lives in: libc on macOS and on glibc 2.34 and later,
# libutil on older glibc and the BSDs. QUAV_PTY_LIBRARIES is what the test
# harness links, empty where nothing extra is needed.
set(QUAV_PTY_LIBRARIES "")
if(quav_pty_headers)
  check_symbol_exists(openpty "${quav_pty_headers}" QUAV_OPENPTY_IN_LIBC)
  if(NOT QUAV_OPENPTY_IN_LIBC)
    set(CMAKE_REQUIRED_LIBRARIES util)
    check_symbol_exists(openpty "${quav_pty_headers}" QUAV_OPENPTY_IN_LIBUTIL)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(QUAV_OPENPTY_IN_LIBUTIL)
      set(QUAV_PTY_LIBRARIES util)
    endif()
  endif()
endif()

file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/quav_platform_config.h CONTENT [[
#pragma once
// What this system offers, found by cmake/platform_checks.cmake.

#cmakedefine01 QUAV_HAVE_F_FULLFSYNC
#cmakedefine01 QUAV_HAVE_SYNC_FILE_RANGE
#cmakedefine01 QUAV_HAVE_PIPE2
#cmakedefine01 QUAV_HAVE_PTY_H
#cmakedefine01 QUAV_HAVE_UTIL_H
#cmakedefine01 QUAV_HAVE_LIBUTIL_H
]] @ONLY)

