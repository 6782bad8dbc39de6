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

// The one place that lays a record's fields out, for both encoders:
// `writeText(text, field)` writes a text's length byte and all its character
// bytes (PlaceOf says where). The fields lie back to back and fill the record,
// so every byte of `bytes` is written.
template <typename Clue, typename Title, typename Lyrics, typename WriteText>
void LayOutRecord(char level, const Clue& clue, const Title& title, const Lyrics& lyrics,
                  std::int16_t number, RecordBytes& bytes, WriteText writeText) {
  SetStoredLevel(bytes, level);
  writeText(clue, SongTextField::kClue);
  writeText(title, SongTextField::kTitle);
  writeText(lyrics, SongTextField::kLyrics);
  SetStoredNumber(bytes, number);
}

}  // namespace

RecordBytes EncodeSongRecord(const SongRecord& record) {
  RecordBytes bytes;
  LayOutRecord(record.Level, record.Clue, record.Title, record.Lyrics, record.Number, bytes,
               [&bytes](const auto& text, SongTextField field) {
                 bytes[PlaceOf(field).offset] = static_cast<std::uint8_t>(text.Length());
                 std::copy(text.Chars().begin(), text.Chars().end(), TextRoom(bytes, field).chars);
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
               [&bytes](std::string_view text, SongTextField field) {
                 const StoredTextRoom room = TextRoom(bytes, field);
                 text = text.substr(0, room.capacity);  // cut as CountedText::Assign cuts
                 ScrambleBytes(text.data(), text.size(), room.chars);
                 SetStoredTextLength(bytes, field, text.size());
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

void NumberByPosition(RecordBytes& bytes, std::int64_t position) {
  SetStoredNumber(bytes, static_cast<std::int16_t>(position));
}

}  // namespace quav
