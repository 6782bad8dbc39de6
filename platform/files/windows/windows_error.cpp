/*
 * Maps Windows error codes to positive errno values, which the file calls negate for their
 * results. LastErrno reads the calling thread's last error, so it must run before another Windows
 * call can overwrite it.
 */
#include "platform/files/windows/windows_error.h"

#include <windows.h>

#include <cerrno>

namespace quav {

int ErrnoForWindowsError(unsigned long error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    // Windows also gives ERROR_PATH_NOT_FOUND for a missing folder; Open, Lstat and Stamp
    // therefore examine the path themselves before coming here.
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY: return EACCES;
    // Another program holds the file without letting others share it: the
    // caller decides whether to wait for it (file_replace.h).
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_PARAMETER: return ENOTSUP;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return EIO;
    // Codes not listed, even 0, become EACCES, so the result is never 0 and its negative still
    // reads as a failure.
    default: return EACCES;
  }
}

int LastErrno() { return ErrnoForWindowsError(GetLastError()); }

}  // namespace quav
