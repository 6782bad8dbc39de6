#pragma once
// Maps an errno value to the DOS code the run-time error stop reports.

namespace quav {

// For an open, create, erase, rename or close: ENOENT 2, path faults 3,
// EMFILE/ENFILE 4, EACCES/EPERM/EISDIR/EROFS 5, and so on.
int DosCodeForErrno(int error);
// For a write that could not be completed (ENOSPC, EIO, short write): 101.
int DosCodeForWriteErrno(int error);

}  // namespace quav
