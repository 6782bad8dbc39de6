#pragma once
// Maps an errno value to the DOS code the run-time error stop reports.

#include <string>

#include "platform/errors/run_time_error.h"

namespace quav {

// For an open, create, erase, rename or close: ENOENT 2, path faults 3,
// EMFILE/ENFILE 4, EACCES/EPERM/EISDIR/EROFS 5, and so on.
int DosCodeForErrno(int error);
// For a write that could not be completed (ENOSPC, EIO, short write): 101.
int DosCodeForWriteErrno(int error);

// The run-time error of a failed call: its DOS code, with `error` kept beside it.
RunTimeError ErrorForErrno(int error, std::string location);
RunTimeError WriteErrorForErrno(int error, std::string location);
[[noreturn]] void RaiseForErrno(int error, std::string location);
[[noreturn]] void RaiseForWriteErrno(int error, std::string location);

}  // namespace quav
