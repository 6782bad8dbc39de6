/*
 * Renames one file over another, then syncs the current directory, so the new name is made durable
 * only for a file that lives there.
 */
#include "platform/file_replace.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/dos_error.h"
#include "platform/run_time_error.h"

namespace quav {

void ReplaceFile(FileSystem& files, const std::string& from, const std::string& to,
                 const std::string& location) {
  const int renamed = files.Rename(from, to);
  if (renamed < 0) RaiseRunTimeError(DosCodeForErrno(-renamed), location);

  const int directory = files.Open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (directory < 0) RaiseRunTimeError(DosCodeForErrno(-directory), location);
  const int synced = files.Fsync(directory);
  // Closed before either result is looked at, so a failed sync does not leave the descriptor open.
  const int closed = files.Close(directory);
  if (synced < 0 && synced != -EINVAL) {
    RaiseRunTimeError(DosCodeForWriteErrno(-synced), location);
  }
  if (closed < 0) RaiseRunTimeError(DosCodeForErrno(-closed), location);
}

}  // namespace quav
