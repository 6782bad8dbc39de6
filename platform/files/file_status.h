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
#define S_ISLNK(mode) (((mode) & S_IFMT) == S_IFLNK)
#endif
