#pragma once
// The song data file's record, the one codec of it: 401 bytes, fields back to
// back, integers little-endian. Level 0; Clue 1 (a length byte and 160
// characters); Title 162 (1+75); Lyrics 238 (1+160); Number 399 (2).
// Position 0 is the header record. Texts are stored scrambled
// (songfile/scramble.h); the length byte is not.
//
// A song's types, layer by layer, in the order a song passes through them:
//   text in, one field at a time (interchange/):
//     FieldText        a field's text as a reader read it: a view of its buffer, or a copy
//     JsonField        a JSON value: its kind and its FieldText (interchange/json_reader.h)
//     SongObject       sorts a JSON object's members into the fields (song_object.h)
//     SongFieldValues  the four FieldTexts of one row, for SongFromFields (song_fields.h)
//   the front ends' own forms of it, checked by SongFromFields like a row:
//     SongFieldOptions set's and add's fields as typed (quavsongs/subcommands.h);
//     CheckedFields    the same checked, in code page 437 (quavsongs/song_edit_support.h)
//     SongBody         a web request's song: its problems or its record (web/song_body.h)
//   the record (here):
//     SongText         plain texts in for EncodeSong, the one record encoder
//     RecordBytes      the 401 bytes as stored: what every layer passes on
//     EncodedSong      an accepted row: its RecordBytes and its line (interchange/song_reader.h)
//     SongInput        an accepted row read back as plain texts (PlainSong, same header)
//   reading the file back:
//     StoredRecord     a record's bytes where the file's buffer holds them (record_walk.h)
//     StoredSongFields a record's fields read in place, texts still scrambled
//     CountedText      a stored text with its length, as the title index keeps titles
// Tests build records through SongRecord (tests/support/song_record_codec.h),
// which keeps every byte of each field and lays them out on its own.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace quav {

// The most characters each text holds.
inline constexpr std::size_t kClueCapacity = 160;
inline constexpr std::size_t kTitleCapacity = 75;
inline constexpr std::size_t kLyricsCapacity = 160;

inline constexpr std::size_t kLevelOffset = 0;
inline constexpr std::size_t kClueOffset = kLevelOffset + 1;
inline constexpr std::size_t kTitleOffset = kClueOffset + 1 + kClueCapacity;
inline constexpr std::size_t kLyricsOffset = kTitleOffset + 1 + kTitleCapacity;
inline constexpr std::size_t kNumberOffset = kLyricsOffset + 1 + kLyricsCapacity;
inline constexpr std::size_t kSongRecordSize = kNumberOffset + 2;
static_assert(kTitleOffset == 162 && kLyricsOffset == 238 && kSongRecordSize == 401);
inline constexpr char kHeaderLevel = 'R';
// The most songs a file holds: record counts are signed 16-bit values.
inline constexpr std::int32_t kMaxSongs = 32767;

using RecordBytes = std::array<std::uint8_t, kSongRecordSize>;

// The bytes after the last whole record of a file of `sizeBytes` bytes.
inline long long PartialRecordBytes(long long sizeBytes) {
  return sizeBytes % static_cast<long long>(kSongRecordSize);
}

// A song's fields as plain text, in the file's code page, not scrambled.
struct SongText {
  char level = '1';
  std::string_view clue;
  std::string_view title;
  std::string_view lyrics;
  std::int16_t number = 0;
};

// The one record encoder. Plain texts in: each cut to its capacity and
// scrambled, zeros after it, each field at its offset, written over the
// whole of `bytes`.
void EncodeSong(const SongText& song, RecordBytes& bytes);
// A record filled a field at a time, in place, as import converts each text
// straight into its field: the level, then each text's characters written
// (scrambled) into its room and ended by SetStoredTextLength, then the
// number. EncodeSong fills a record this way too.
enum class SongTextField { kClue, kTitle, kLyrics };

// Where a text's characters go in encoded bytes: after its length byte,
// `capacity` of them.
struct StoredTextRoom {
  std::uint8_t* chars = nullptr;
  std::size_t capacity = 0;
};

// The offset of a text's length byte, and its capacity.
struct StoredTextPlace {
  std::size_t offset;
  std::size_t capacity;
};
constexpr StoredTextPlace PlaceOf(SongTextField field) {
  switch (field) {
    case SongTextField::kClue: return {kClueOffset, kClueCapacity};
    case SongTextField::kTitle: return {kTitleOffset, kTitleCapacity};
    case SongTextField::kLyrics: break;
  }
  return {kLyricsOffset, kLyricsCapacity};
}

inline StoredTextRoom TextRoom(RecordBytes& bytes, SongTextField field) {
  const StoredTextPlace place = PlaceOf(field);
  return {bytes.data() + place.offset + 1, place.capacity};
}
// Ends a text written into its room: the length byte (`length` cut to the
// capacity, as CountedText::Assign cuts) and zeros in the rest of the field,
// so every byte of the field is the text's or zero.
inline void SetStoredTextLength(RecordBytes& bytes, SongTextField field, std::size_t length) {
  const StoredTextPlace place = PlaceOf(field);
  length = std::min(length, place.capacity);
  bytes[place.offset] = static_cast<std::uint8_t>(length);
  std::uint8_t* chars = bytes.data() + place.offset + 1;
  // Sixteen zeros at a time, the last sixteen ending with the field: a fill
  // of a length known only now is otherwise a string instruction slow to start.
  std::size_t at = length;
  if (place.capacity - at >= 16) {
    for (; place.capacity - at > 16; at += 16) std::memset(chars + at, 0, 16);
    std::memset(chars + place.capacity - 16, 0, 16);
  } else {
    std::fill(chars + at, chars + place.capacity, std::uint8_t{0});
  }
}
inline void SetStoredLevel(RecordBytes& bytes, char level) {
  bytes[kLevelOffset] = static_cast<std::uint8_t>(level);
}

// "R", 398 zero bytes, then the low 16 bits of the mark.
RecordBytes EncodeHeaderRecord(std::int32_t headerMark);

// Reads and patches the Number field of encoded bytes in place, so a record can
// be copied byte-exactly with only its number changed.
void SetStoredNumber(RecordBytes& bytes, std::int16_t number);
// Every rewrite of the file numbers a song by where it now stands: record
// `position` (1 to kMaxSongs; the header is record 0) gets `position`.
void NumberByPosition(RecordBytes& bytes, std::int64_t position);
inline std::int16_t StoredNumber(std::span<const std::uint8_t, kSongRecordSize> bytes) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(bytes[kNumberOffset] | (bytes[kNumberOffset + 1] << 8)));
}

// The fields of encoded record bytes, read in place without decoding the
// rest: the scrambled views. Each text's length is clamped to its capacity,
// as every reader of the file clamps it.
class StoredSongFields {
 public:
  explicit StoredSongFields(std::span<const std::uint8_t, kSongRecordSize> bytes) : bytes_(bytes) {}
  char Level() const { return static_cast<char>(bytes_[kLevelOffset]); }
  std::int16_t Number() const { return StoredNumber(bytes_); }
  // The texts as stored, still scrambled.
  std::span<const std::uint8_t> Clue() const { return Text(kClueOffset, kClueCapacity); }
  std::span<const std::uint8_t> Title() const { return Text(kTitleOffset, kTitleCapacity); }
  std::span<const std::uint8_t> Lyrics() const { return Text(kLyricsOffset, kLyricsCapacity); }
  // The title's whole field, kTitleCapacity bytes, the title first.
  const std::uint8_t* TitleField() const { return bytes_.data() + kTitleOffset + 1; }

 private:
  std::span<const std::uint8_t> Text(std::size_t offset, std::size_t capacity) const {
    const std::size_t length = bytes_[offset] < capacity ? bytes_[offset] : capacity;
    return bytes_.subspan(offset + 1, length);
  }

  std::span<const std::uint8_t, kSongRecordSize> bytes_;
};

// A scrambled view as a string_view of its stored bytes.
inline std::string_view AsChars(std::span<const std::uint8_t> stored) {
  return {reinterpret_cast<const char*>(stored.data()), stored.size()};
}

}  // namespace quav
