#pragma once
// The one loop over a song file's records: straight from the file's read
// buffer, a buffer at a time, so a pass over thousands of records costs a few
// dozen reads and copies nothing.

#include <cstdint>
#include <span>

#include "platform/files/record_file.h"
#include "songfile/song_record.h"

namespace quav {

using StoredRecord = std::span<const std::uint8_t, kSongRecordSize>;

// Hands each record from the file's position up to `end` (not included) to
// `each(record, position)`, in file order. The bytes are valid only during
// the call.
template <typename Each>
void ForEachRecord(RecordFile& file, std::int64_t end, Each&& each) {
  while (file.Position() < end) {
    std::int64_t position = file.Position();
    const std::span<const std::uint8_t> chunk = file.ReadInPlace(end - position);
    for (std::size_t at = 0; at < chunk.size(); at += kSongRecordSize, ++position) {
      each(StoredRecord(chunk.data() + at, kSongRecordSize), position);
    }
  }
}

}  // namespace quav
