/*
 * Gives import a place for accepted songs: the store's prepared file if there is one, else a
 * scratch file. Both are reached through records_, so the other methods need not know which it is.
 */
#include "usecases/staging_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/directory_paths.h"

namespace quav {
namespace {

const std::string kStagingLocation = "import staging file";

std::string StagingPath(const std::string& directory) {
  return PathInDirectory(directory, ".quavsongs-import-" + std::to_string(::getpid()) + ".tmp");
}

}  // namespace

StagingFile::StagingFile(FileSystem& files, const OpenedSongFile* found, std::int64_t first)
    : prepared_(PrepareSongFile(files, found, kStagingLocation)), first_(first) {
  if (prepared_) {
    records_ = &prepared_->Records();
    // Record 0 is the header, so song `first` is record `first`; the scratch file has no header
    // and starts at 0.
    start_ = first;
    records_->Seek(start_);
    return;
  }
  own_.emplace(files, kSongRecordSize, kStagingLocation);
  records_ = &*own_;
  records_->MarkScratch();
  const std::string path = StagingPath(found ? found->directory : std::string("."));
  records_->CreateFreshPath(path);
  // The open file stays usable without its name.
  const int removed = files.Unlink(path);
  if (removed < 0) RaiseForErrno(-removed, kStagingLocation);
}

void StagingFile::Append(RecordBytes& record) {
  // With first_ 21, the third song appended gets 23.
  NumberByPosition(record, first_ + count_);
  records_->Write(record);
  ++count_;
}

}  // namespace quav
