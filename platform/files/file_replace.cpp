#include "platform/files/file_replace.h"

#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/open_flags.h"
#include "platform/files/write_all.h"

namespace quav {
namespace {

bool NoHardLinks(int error) {
  return error == -EPERM || error == -ENOTSUP || error == -EOPNOTSUPP || error == -ENOSYS;
}

void CopyFile(FileSystem& files, const std::string& from, const std::string& to, mode_t mode,
              const std::string& location) {
  constexpr std::size_t kChunk = 64 * 1024;
  const int in = files.Open(from, O_RDONLY | O_CLOEXEC, 0);
  if (in < 0) RaiseRunTimeError(DosCodeForErrno(-in), location);
  const int out = files.Open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (out < 0) {
    files.Close(in);
    RaiseRunTimeError(DosCodeForErrno(-out), location);
  }
  // Both descriptors are closed before any failure is raised.
  int code = 0;
  std::vector<char> buffer(kChunk);
  for (;;) {
    const long got = files.Read(in, buffer.data(), buffer.size());
    if (got < 0) code = DosCodeForErrno(static_cast<int>(-got));
    if (got <= 0) break;
    const int written = WriteAll(files, out, buffer.data(), static_cast<std::size_t>(got));
    if (written < 0) code = DosCodeForWriteErrno(-written);
    if (written == kWriteTookNothing) code = DosCodeForWriteErrno(ENOSPC);
    if (code != 0) break;
  }
  if (code == 0) {
    const int synced = files.Fsync(out);
    if (synced < 0) code = DosCodeForWriteErrno(-synced);
  }
  const int closedOut = files.Close(out);
  if (code == 0 && closedOut < 0) code = DosCodeForWriteErrno(-closedOut);
  files.Close(in);
  if (code != 0) RaiseRunTimeError(code, location);
}

}  // namespace

void LinkOrCopyFile(FileSystem& files, const std::string& from, const std::string& to, mode_t mode,
                    const std::string& location) {
  const int linked = files.Link(from, to);
  if (linked == 0) return;
  if (!NoHardLinks(linked)) RaiseRunTimeError(DosCodeForErrno(-linked), location);
  CopyFile(files, from, to, mode, location);
}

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
  // EBUSY: the file system table waited for the holder and it kept the file.
  if (renamed == -EBUSY) RaiseRunTimeError(kSharingViolation, location);
  if (renamed < 0) RaiseRunTimeError(DosCodeForErrno(-renamed), location);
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
