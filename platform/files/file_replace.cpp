#include "platform/files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"

namespace quav {

void SyncDirectory(FileSystem& files, const std::string& directory, const std::string& location) {
  const int fd = files.Open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) RaiseRunTimeError(DosCodeForErrno(-fd), location);
  const int synced = files.Fsync(fd);
  const int closed = files.Close(fd);
  // A file system that cannot sync a directory at all has nothing to sync.
  if (synced < 0 && synced != -EINVAL) RaiseRunTimeError(DosCodeForWriteErrno(-synced), location);
  if (closed < 0) RaiseRunTimeError(DosCodeForErrno(-closed), location);
}

void ReplaceFile(FileSystem& files, const std::string& from, const std::string& to,
                 const std::string& directory, const std::string& location) {
  const int renamed = files.Rename(from, to);
  if (renamed < 0) RaiseRunTimeError(DosCodeForErrno(-renamed), location);
  SyncDirectory(files, directory, location);
}

bool LinkNewFile(FileSystem& files, const std::string& from, const std::string& to,
                 const std::string& directory, const std::string& location) {
  int linked = files.Link(from, to);
  if (linked == -EPERM || linked == -ENOTSUP || linked == -EOPNOTSUPP || linked == -ENOSYS) {
    // A file system without hard links (FAT): a rename, after a check that
    // nothing stands at the name. Only a writer that takes no lock can come
    // between the two.
    struct stat info {};
    const int found = files.Lstat(to, &info);
    if (found == 0) {
      linked = -EEXIST;
    } else {
      const int renamed = files.Rename(from, to);
      if (renamed < 0) RaiseRunTimeError(DosCodeForErrno(-renamed), location);
      SyncDirectory(files, directory, location);
      return true;
    }
  }
  if (linked == -EEXIST) {
    files.Unlink(from);  // only the copy goes; what stands at `to` is left alone
    return false;
  }
  if (linked < 0) RaiseRunTimeError(DosCodeForErrno(-linked), location);
  // The new name is synced before the temporary one goes, so a crash leaves
  // the file under one name or both, never under none.
  SyncDirectory(files, directory, location);
  const int removed = files.Unlink(from);
  if (removed < 0) RaiseRunTimeError(DosCodeForErrno(-removed), location);
  SyncDirectory(files, directory, location);
  return true;
}

}  // namespace quav
