#include "platform/errors/dos_error.h"

#include <cerrno>
#include <utility>

#include "platform/errors/run_time_error.h"

namespace quav {

// DOS codes: 2 file not found, 3 path not found, 4 too many open files,
// 5 access denied, 6 invalid handle, 8 insufficient memory, 17 not the same
// device, 80 file exists. Anything DOS has no closer word for is taken as
// access denied, the code DOS itself gives for most refusals.
int DosCodeForErrno(int error) {
  switch (error) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return 5;
    case EBADF: return 6;
    case ENOMEM: return 8;
    case EXDEV: return 17;
    case EEXIST: return 80;
    default: return 5;
  }
}

// A bad handle is the program's own fault and keeps its own code; every other
// reason a write stops short (ENOSPC, EIO, EFBIG, EDQUOT, a short count
// reported as 0) is the write fault the user has to see.
int DosCodeForWriteErrno(int error) {
  if (error == EBADF) return 6;
  return kWriteFault;
}

RunTimeError ErrorForErrno(int error, std::string location) {
  return RunTimeError{DosCodeForErrno(error), std::move(location), error};
}

RunTimeError WriteErrorForErrno(int error, std::string location) {
  return RunTimeError{DosCodeForWriteErrno(error), std::move(location), error};
}

void RaiseForErrno(int error, std::string location) {
  throw ErrorForErrno(error, std::move(location));
}

void RaiseForWriteErrno(int error, std::string location) {
  throw WriteErrorForErrno(error, std::move(location));
}

}  // namespace quav
