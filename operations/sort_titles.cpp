#include "operations/title_index.h"
#include "songfile/song_record.h"

namespace quav {

void FillTitleIndex(TitleIndex& index, SongFile& file, std::int32_t count) {
  TitleIndex::Title title;
  for (std::int32_t entry = 1; entry <= count; ++entry) {
    const auto position = static_cast<std::int32_t>(file.Records().Position());
    const SongRecord record = file.ReadRecord();
    title.Assign(record.Title.View());
    index.Set(entry, record.Number, record.Level, title, position);
  }
}

void SortTitles(TitleIndex& index, SongFile& file, std::int32_t count) {
  FillTitleIndex(index, file, count);
  OrderTitles(index, count);
}

}  // namespace quav
