#include "platform/files/file_replace.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/open_flags.h"
#include "platform/files/write_all.h"

namespace quav {
namespace {

// No second name can be made here: a file system without hard links (FAT),
// or a name on another one than the file's.
bool NoHardLinks(int error) {
  return error == -EPERM || error == -ENOTSUP || error == -EOPNOTSUPP || error == -ENOSYS ||
         error == -EXDEV;
}

void CopyFile(FileSystem& files, const std::string& from, const std::string& to, mode_t mode,
              const std::string& location) {
  constexpr std::size_t kChunk = 64 * 1024;
  const int in = files.Open(from, O_RDONLY | O_CLOEXEC, 0);
  if (in < 0) RaiseForErrno(-in, location);
  const int out = files.Open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) {
    files.Close(in);
    RaiseForErrno(-out, location);
  }
  // Both descriptors are closed before any failure is raised.
  std::optional<RunTimeError> failure;
  std::vector<char> buffer(kChunk);
  for (;;) {
    const long got = files.Read(in, buffer.data(), buffer.size());
    if (got < 0) failure = ErrorForErrno(static_cast<int>(-got), location);
    if (got <= 0) break;
    const int written = WriteAll(files, out, buffer.data(), static_cast<std::size_t>(got));
    if (written < 0) failure = WriteErrorForErrno(-written, location);
    if (written == kWriteTookNothing) failure = WriteErrorForErrno(ENOSPC, location);
    if (failure) break;
  }
  if (!failure) {
    const int synced = files.Fsync(out);
    if (synced < 0) failure = WriteErrorForErrno(-synced, location);
  }
  const int closedOut = files.Close(out);
  if (!failure && closedOut < 0) failure = WriteErrorForErrno(-closedOut, location);
  files.Close(in);
  if (failure) throw *failure;
}

}  // namespace

void LinkOrCopyFile(FileSystem& files, const std::string& from, const std::string& to, mode_t mode,
                    const std::string& location) {
  const int linked = files.Link(from, to);
  if (linked == 0) return;
  if (!NoHardLinks(linked)) RaiseForErrno(-linked, location);
  CopyFile(files, from, to, mode, location);
}

void SyncDirectory(FileSystem& files, const std::string& directory, const std::string& location) {
  const int fd = files.Open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) RaiseForErrno(-fd, location);
  const int synced = files.Fsync(fd);
  const int closed = files.Close(fd);
  // A file system that cannot sync a directory at all has nothing to sync.
  if (synced < 0 && synced != -EINVAL) RaiseForWriteErrno(-synced, location);
  if (closed < 0) RaiseForErrno(-closed, location);
}

void ReplaceFile(FileSystem& files, const std::string& from, const std::string& to,
                 const std::string& directory, const std::string& location) {
  const int renamed = files.Rename(from, to);
  // EBUSY: the file system table waited for the holder and it kept the file.
  if (renamed == -EBUSY) RaiseRunTimeError(kSharingViolation, location, EBUSY);
  if (renamed < 0) RaiseForErrno(-renamed, location);
  SyncDirectory(files, directory, location);
}

bool LinkNewFile(FileSystem& files, const std::string& from, const std::string& to,
                 const std::string& directory, const std::string& location) {
  int linked = files.Link(from, to);
  if (NoHardLinks(linked)) {
    // A file system without hard links (FAT): a rename, after a check that
    // nothing stands at the name. Only a writer that takes no lock can come
    // between the two.
    struct stat info {};
    const int found = files.Lstat(to, &info);
    if (found == 0) {
      linked = -EEXIST;
    } else {
      const int renamed = files.Rename(from, to);
      if (renamed < 0) RaiseForErrno(-renamed, location);
      SyncDirectory(files, directory, location);
      return true;
    }
  }
  if (linked == -EEXIST) {
    files.Unlink(from);  // only the copy goes; what stands at `to` is left alone
    return false;
  }
  if (linked < 0) RaiseForErrno(-linked, location);
  // The new name is synced before the temporary one goes, so a crash leaves
  // the file under one name or both, never under none.
  SyncDirectory(files, directory, location);
  const int removed = files.Unlink(from);
  if (removed < 0) RaiseForErrno(-removed, location);
  SyncDirectory(files, directory, location);
  return true;
}

}  // namespace quav
