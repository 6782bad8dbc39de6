#include "songfile/song_record.h"

#include <algorithm>

#include "platform/text/text_to_integer.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

template <std::size_t Capacity>
void EncodeText(const CountedText<Capacity>& text, RecordBytes& bytes, std::size_t offset) {
  bytes[offset] = static_cast<std::uint8_t>(text.Length());
  std::copy(text.Chars().begin(), text.Chars().end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// Keeps every character byte, those after the length included, so a record
// read and written again is unchanged.
template <std::size_t Capacity>
void DecodeText(const RecordBytes& bytes, std::size_t offset, CountedText<Capacity>& text) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1);
  std::copy(first, first + static_cast<std::ptrdiff_t>(Capacity), text.Chars().begin());
  text.SetStoredLength(bytes[offset]);
}

// A plain text cut to `capacity`, scrambled into its field after the length.
void EncodePlainText(std::string_view text, std::size_t capacity, RecordBytes& bytes,
                     std::size_t offset) {
  text = text.substr(0, capacity);
  bytes[offset] = static_cast<std::uint8_t>(text.size());
  std::uint8_t* chars = bytes.data() + offset + 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    chars[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) + ScrambleOffset);
  }
}

}  // namespace

void EncodeSong(const SongText& song, RecordBytes& bytes) {
  bytes.fill(0);
  bytes[kLevelOffset] = static_cast<std::uint8_t>(song.level);
  EncodePlainText(song.clue, kClueCapacity, bytes, kClueOffset);
  EncodePlainText(song.title, kTitleCapacity, bytes, kTitleOffset);
  EncodePlainText(song.lyrics, kLyricsCapacity, bytes, kLyricsOffset);
  SetStoredNumber(bytes, song.number);
}

RecordBytes EncodeHeaderRecord(std::int32_t headerMark) {
  SongText header;  // texts empty, their bytes zero
  header.level = kHeaderLevel;
  header.number = Low16(headerMark);
  RecordBytes bytes;
  EncodeSong(header, bytes);
  return bytes;
}

RecordBytes EncodeSongRecord(const SongRecord& record) {
  RecordBytes bytes{};
  bytes[kLevelOffset] = static_cast<std::uint8_t>(record.Level);
  EncodeText(record.Clue, bytes, kClueOffset);
  EncodeText(record.Title, bytes, kTitleOffset);
  EncodeText(record.Lyrics, bytes, kLyricsOffset);
  SetStoredNumber(bytes, record.Number);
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

std::int16_t StoredNumber(const RecordBytes& bytes) {
  const auto value = static_cast<std::uint16_t>(bytes[kNumberOffset] |
                                                (bytes[kNumberOffset + 1] << 8));
  return static_cast<std::int16_t>(value);
}

void SetStoredNumber(RecordBytes& bytes, std::int16_t number) {
  const auto value = static_cast<std::uint16_t>(number);
  bytes[kNumberOffset] = static_cast<std::uint8_t>(value & 0xFFu);
  bytes[kNumberOffset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace quav
