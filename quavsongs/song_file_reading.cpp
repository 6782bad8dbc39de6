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

HeaderOrMark RequireHeaderOrMark(FileSystem& files, const std::optional<std::int32_t>& mark) {
  HeaderOrMark checked = CheckHeaderOrMark(files, kSongFileLocation, mark);
  switch (checked.state) {
    case HeaderOrMark::State::kHeader:
    case HeaderOrMark::State::kNewWithMark: break;
    case HeaderOrMark::State::kNoHeader: throw BulkFailure{NoHeaderProblem(checked.file->sizeBytes)};
    case HeaderOrMark::State::kNoFileNoMark:
      throw BulkFailure{MissingSongFileProblem() +
                        "; --mark or --config gives the header for a new one"};
  }
  return checked;
}

OpenedSongFile OpenSongFileWithHeader(FileSystem& files) {
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(files, kSongFileLocation);
  if (!opened) throw BulkFailure{MissingSongFileProblem()};
  if (opened->wholeRecords == 0) throw BulkFailure{NoHeaderProblem(opened->sizeBytes)};
  return std::move(*opened);
}

}  // namespace quav
