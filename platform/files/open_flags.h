#pragma once
// The open(2) flags FileSystem::Open takes. Windows's C runtime has the
// basic ones but not these three; the Windows table (windows/) reads them as
// it reads the rest, so they get values no flag of that runtime uses. Its
// handles are never inherited, so close-on-exec asks for nothing there.

#include <fcntl.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0x00200000
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0x00400000
#endif
