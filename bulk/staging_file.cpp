/*
 * Creates the staging file under a hidden name holding the process ID, then removes the name while
 * the file stays open.
 */
#include "bulk/staging_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"

namespace quav {
namespace {

const std::string kStagingLocation = "import staging file";

std::string StagingPath(const std::string& directory) {
  std::string path;
  if (directory != ".") {
    path = directory;
    // back() needs a non-empty directory. `/data` and `/data/` give the same path.
    if (path.back() != '/') path.push_back('/');
  }
  return path + ".quavsongs-import-" + std::to_string(::getpid()) + ".tmp";
}

}  // namespace

StagingFile::StagingFile(FileSystem& files, const std::string& directory)
    : records_(files, kSongRecordSize, kStagingLocation) {
  const std::string path = StagingPath(directory);
  records_.CreateFreshPath(path);
  // An unlinked file keeps its contents until its last descriptor is closed.
  const int removed = files.Unlink(path);
  if (removed < 0) RaiseRunTimeError(DosCodeForErrno(-removed), kStagingLocation);
}

}  // namespace quav
