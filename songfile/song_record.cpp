#include "songfile/song_record.h"

#include <algorithm>

#include "platform/text/text_to_integer.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

// Keeps every character byte, those after the length included, so a record
// read and written again is unchanged.
template <std::size_t Capacity>
void DecodeText(const RecordBytes& bytes, std::size_t offset, CountedText<Capacity>& text) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1);
  std::copy(first, first + static_cast<std::ptrdiff_t>(Capacity), text.Chars().begin());
  text.SetStoredLength(bytes[offset]);
}

// The one place that lays a record's fields at their offsets, for both
// encoders: `writeText(text, offset, capacity)` writes a text's length byte at
// `offset` and all `capacity` character bytes after it. The fields lie back to
// back and fill the record, so every byte of `bytes` is written.
template <typename Clue, typename Title, typename Lyrics, typename WriteText>
void LayOutRecord(char level, const Clue& clue, const Title& title, const Lyrics& lyrics,
                  std::int16_t number, RecordBytes& bytes, WriteText writeText) {
  bytes[kLevelOffset] = static_cast<std::uint8_t>(level);
  writeText(clue, kClueOffset, kClueCapacity);
  writeText(title, kTitleOffset, kTitleCapacity);
  writeText(lyrics, kLyricsOffset, kLyricsCapacity);
  SetStoredNumber(bytes, number);
}

}  // namespace

RecordBytes EncodeSongRecord(const SongRecord& record) {
  RecordBytes bytes;
  LayOutRecord(record.Level, record.Clue, record.Title, record.Lyrics, record.Number, bytes,
               [&bytes](const auto& text, std::size_t offset, std::size_t) {
                 bytes[offset] = static_cast<std::uint8_t>(text.Length());
                 std::copy(text.Chars().begin(), text.Chars().end(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
               });
  return bytes;
}

SongRecord DecodeSongRecord(const RecordBytes& bytes) {
  SongRecord record;
  record.Level = static_cast<char>(bytes[kLevelOffset]);
  DecodeText(bytes, kClueOffset, record.Clue);
  DecodeText(bytes, kTitleOffset, record.Title);
  DecodeText(bytes, kLyricsOffset, record.Lyrics);
  record.Number = StoredNumber(bytes);
  return record;
}

SongRecord MakeHeaderRecord(std::int32_t headerMark) {
  SongRecord header;  // texts empty, their bytes zero
  header.Level = kHeaderLevel;
  header.Number = Low16(headerMark);
  return header;
}

// The plain texts go straight into `bytes`, not through a SongRecord first:
// import encodes every song here.
void EncodeSong(const SongText& song, RecordBytes& bytes) {
  LayOutRecord(song.level, song.clue, song.title, song.lyrics, song.number, bytes,
               [&bytes](std::string_view text, std::size_t offset, std::size_t capacity) {
                 text = text.substr(0, capacity);  // cut as CountedText::Assign cuts
                 bytes[offset] = static_cast<std::uint8_t>(text.size());
                 std::uint8_t* chars = bytes.data() + offset + 1;
                 ScrambleBytes(text.data(), text.size(), chars);
                 std::fill(chars + text.size(), chars + capacity, std::uint8_t{0});
               });
}

RecordBytes EncodeHeaderRecord(std::int32_t headerMark) {
  return EncodeSongRecord(MakeHeaderRecord(headerMark));
}

void SetStoredNumber(RecordBytes& bytes, std::int16_t number) {
  const auto value = static_cast<std::uint16_t>(number);
  bytes[kNumberOffset] = static_cast<std::uint8_t>(value & 0xFFu);
  bytes[kNumberOffset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace quav
