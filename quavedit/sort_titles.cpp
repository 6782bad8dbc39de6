#include "quavedit/title_index.h"
#include "songfile/record_walk.h"

namespace quav {

void FillTitleIndex(TitleIndex& index, RecordFile& file, std::int32_t count) {
  // Straight from the file's read buffer: only number, level and title of
  // each record are touched.
  std::int32_t entry = 1;
  ForEachRecord(file, file.Position() + count, [&](StoredRecord record, std::int64_t position) {
    index.SetFromRecord(entry++, record, static_cast<std::int32_t>(position));
  });
}

void SortTitles(TitleIndex& index, RecordFile& file, std::int32_t count) {
  FillTitleIndex(index, file, count);
  OrderTitles(index, count);
}

}  // namespace quav
