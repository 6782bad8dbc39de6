#pragma once
// The song data file's record: 401 bytes, fields back to back, integers
// little-endian. Offsets: Level 0, Clue 1 (1+160), Title 162 (1+75),
// Lyrics 238 (1+160), Number 399 (2). Position 0 is the header record.

#include <array>
#include <cstddef>
#include <cstdint>

#include "songfile/counted_text.h"

namespace quav {

inline constexpr std::size_t kSongRecordSize = 401;
inline constexpr std::size_t kNumberOffset = 399;
inline constexpr char kHeaderLevel = 'R';
// The most songs a file holds: record counts are signed 16-bit values.
inline constexpr std::int32_t kMaxSongs = 32767;

using RecordBytes = std::array<std::uint8_t, kSongRecordSize>;

struct SongRecord {
  char Level = '0';
  CountedText<160> Clue;
  CountedText<75> Title;
  CountedText<160> Lyrics;
  std::int16_t Number = 0;

  friend bool operator==(const SongRecord&, const SongRecord&) = default;
};

RecordBytes EncodeSongRecord(const SongRecord& record);
// Length bytes above a field's capacity are clamped to it.
SongRecord DecodeSongRecord(const RecordBytes& bytes);

// "R", 398 zero bytes, then the low 16 bits of the mark.
SongRecord MakeHeaderRecord(std::int32_t headerMark);

// Reads and patches the Number field of encoded bytes in place, so a record can
// be copied byte-exactly with only its number changed.
std::int16_t StoredNumber(const RecordBytes& bytes);
void SetStoredNumber(RecordBytes& bytes, std::int16_t number);

}  // namespace quav
