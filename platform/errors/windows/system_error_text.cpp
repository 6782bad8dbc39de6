// The words for an errno value on Windows, in the GNU C library's English, so
// that both builds say the same of the same fault (the Windows C runtime words
// some of them otherwise: EBUSY is "Resource device" there). The file layer
// maps Windows's errors to these values; any other takes the runtime's words.

#include "platform/errors/system_error_text.h"

#include <cerrno>
#include <cstring>

#include "platform/errors/errno_values.h"

namespace quav {

std::string SystemErrorText(int error) {
  switch (error) {
    case EPERM: return "Operation not permitted";
    case ENOENT: return "No such file or directory";
    case EIO: return "Input/output error";
    case EBADF: return "Bad file descriptor";
    case ENOMEM: return "Cannot allocate memory";
    case EACCES: return "Permission denied";
    case EBUSY: return "Device or resource busy";
    case EEXIST: return "File exists";
    case EXDEV: return "Invalid cross-device link";
    case ENOTDIR: return "Not a directory";
    case EISDIR: return "Is a directory";
    case EINVAL: return "Invalid argument";
    case ENFILE: return "Too many open files in system";
    case EMFILE: return "Too many open files";
    case EFBIG: return "File too large";
    case ENOSPC: return "No space left on device";
    case EROFS: return "Read-only file system";
    case EPIPE: return "Broken pipe";
    case ENAMETOOLONG: return "File name too long";
    case ENOSYS: return "Function not implemented";
    case ELOOP: return "Too many levels of symbolic links";
    case ENOTSUP: return "Operation not supported";
    case EDQUOT: return "Disk quota exceeded";
    default: break;
  }
  char buffer[256] = {};
  strerror_s(buffer, sizeof buffer, error);
  return buffer;
}

}  // namespace quav
