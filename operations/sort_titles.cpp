#include "operations/title_index.h"
#include "songfile/song_record.h"

namespace quav {

void FillTitleIndex(TitleIndex& index, SongFile& file, std::int32_t count) {
  // Straight from the file's read buffer: only number, level and title of
  // each record are touched.
  std::int32_t entry = 1;
  while (entry <= count) {
    auto position = static_cast<std::int32_t>(file.Records().Position());
    const std::span<const std::uint8_t> records = file.Records().ReadInPlace(count - entry + 1);
    for (std::size_t at = 0; at < records.size(); at += kSongRecordSize) {
      index.SetFromRecord(entry++, records.subspan(at).first<kSongRecordSize>(), position++);
    }
  }
}

void SortTitles(TitleIndex& index, SongFile& file, std::int32_t count) {
  FillTitleIndex(index, file, count);
  OrderTitles(index, count);
}

}  // namespace quav
