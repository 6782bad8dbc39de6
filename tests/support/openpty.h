#pragma once
// openpty and login_tty, from wherever this system declares them: <pty.h> and
// <utmp.h> on Linux, <util.h> on macOS, NetBSD and OpenBSD, <libutil.h> on
// FreeBSD (found by cmake/platform_checks.cmake).

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include "quav_platform_config.h"

#if QUAV_HAVE_PTY_H
#include <pty.h>
#include <utmp.h>
#elif QUAV_HAVE_UTIL_H
#include <util.h>
#elif QUAV_HAVE_LIBUTIL_H
#include <libutil.h>
#else
#error "no header declares openpty: see cmake/platform_checks.cmake"
#endif
