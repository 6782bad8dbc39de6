#include "platform/files/file_lock.h"

#include <utility>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/open_flags.h"

namespace quav {

DirectoryLock::DirectoryLock(FileSystem& files, std::string location)
    : files_(files), location_(std::move(location)) {
  const int fd = files_.Open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) RaiseForErrno(-fd, location_);
  int locked = 0;
  try {
    locked = files_.Lock(fd);
  } catch (...) {
    files_.Close(fd);  // a table whose wait gives up by throwing leaves nothing open
    throw;
  }
  if (locked < 0) {
    files_.Close(fd);
    RaiseForErrno(-locked, location_);
  }
  fd_ = fd;
}

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) files_.Close(fd_);
}

void DirectoryLock::Release() {
  if (fd_ < 0) return;
  const int closed = files_.Close(fd_);  // closing the last descriptor drops the lock
  fd_ = -1;
  if (closed < 0) RaiseForErrno(-closed, location_);
}

}  // namespace quav
