/*
 * Opens SONGS.DAT for the commands and turns a missing file or one without a whole header record
 * into a BulkFailure, so a caller that gets a file back can rely on at least one whole record.
 */
#include "quavsongs/song_file_reading.h"

#include "quavsongs/bulk_failure.h"

namespace quav {

std::string NoHeaderProblem(long long sizeBytes) {
  return std::string(kSongFileLocation) + ": no header record (the file is " +
         std::to_string(sizeBytes) + " bytes)";
}

std::string MissingSongFileProblem() {
  return std::string(kSongFileLocation) + ": No such file or directory";
}

OpenedSongFile OpenSongFileWithHeader(FileSystem& files) {
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(files, kSongFileLocation);
  if (!opened) throw BulkFailure{MissingSongFileProblem()};
  if (opened->wholeRecords == 0) throw BulkFailure{NoHeaderProblem(opened->sizeBytes)};
  return std::move(*opened);
}

}  // namespace quav
