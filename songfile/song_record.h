#pragma once
// The song data file's record: 401 bytes, fields back to back, integers
// little-endian. Offsets: Level 0, Clue 1 (1+160), Title 162 (1+75),
// Lyrics 238 (1+160), Number 399 (2). Position 0 is the header record.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "songfile/counted_text.h"

namespace quav {

inline constexpr std::size_t kSongRecordSize = 401;
inline constexpr std::size_t kLevelOffset = 0;
inline constexpr std::size_t kClueOffset = 1;
inline constexpr std::size_t kTitleOffset = 162;
inline constexpr std::size_t kLyricsOffset = 238;
inline constexpr std::size_t kNumberOffset = 399;
inline constexpr std::size_t kTitleCapacity = 75;
inline constexpr char kHeaderLevel = 'R';
// The most songs a file holds: record counts are signed 16-bit values.
inline constexpr std::int32_t kMaxSongs = 32767;

using RecordBytes = std::array<std::uint8_t, kSongRecordSize>;

struct SongRecord {
  char Level = '0';
  CountedText<160> Clue;
  CountedText<kTitleCapacity> Title;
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

namespace quav {

// The fields a listing needs, read straight from encoded record bytes without
// decoding the rest; the title's length is clamped as DecodeSongRecord does.
class StoredSongFields {
 public:
  explicit StoredSongFields(std::span<const std::uint8_t, kSongRecordSize> bytes)
      : bytes_(bytes) {}
  char Level() const { return static_cast<char>(bytes_[kLevelOffset]); }
  std::int16_t Number() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        bytes_[kNumberOffset] | (bytes_[kNumberOffset + 1] << 8)));
  }
  // The title as stored, still scrambled.
  std::span<const std::uint8_t> Title() const {
    const std::size_t length = bytes_[kTitleOffset] < kTitleCapacity ? bytes_[kTitleOffset]
                                                                       : kTitleCapacity;
    return bytes_.subspan(kTitleOffset + 1, length);
  }
  // The title's whole field, kTitleCapacity bytes, the title first.
  const std::uint8_t* TitleField() const { return bytes_.data() + kTitleOffset + 1; }

 private:
  std::span<const std::uint8_t, kSongRecordSize> bytes_;
};

}  // namespace quav
