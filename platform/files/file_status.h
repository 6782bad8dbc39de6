#pragma once
// struct stat as FileSystem::Fstat and Lstat fill it. Windows's C runtime has
// no symbolic links in its file types; the Windows table reports a reparse
// point (a symbolic link or junction) with the type given here.

#include <sys/stat.h>
#include <sys/types.h>

#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(mode) (((mode)&S_IFMT) == S_IFLNK)
#endif

// The nanoseconds within its second of a file's last write, where the system
// keeps them (0 where it keeps whole seconds only), so that a rewrite within
// the same second still tells one version of a file from the next.
inline long long ModifiedNanoseconds(const struct stat& info) {
#if defined(__APPLE__)
  return info.st_mtimespec.tv_nsec;
#elif defined(_WIN32)
  (void)info;
  return 0;
#else
  return info.st_mtim.tv_nsec;
#endif
}
