/*
 * Opens the song file once and sorts the outcome into four states, looking at the mark only when
 * there is no file.
 */
#include "songfile/header_or_mark.h"

namespace quav {

HeaderOrMark CheckHeaderOrMark(FileSystem& files, const std::string& location,
                               const std::optional<std::int32_t>& mark) {
  HeaderOrMark checked;
  checked.file = OpenSongFileForReading(files, location);
  if (!checked.file) {
    checked.state = mark ? HeaderOrMark::State::kNewWithMark : HeaderOrMark::State::kNoFileNoMark;
  } else if (checked.file->wholeRecords == 0) {
    checked.state = HeaderOrMark::State::kNoHeader;
  } else {
    // The state stays at its default, kHeader.
    checked.file->records->Close();
  }
  return checked;
}

}  // namespace quav
