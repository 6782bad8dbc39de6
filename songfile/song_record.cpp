#include "songfile/song_record.h"

#include <algorithm>

#include "platform/text/text_to_integer.h"
#include "songfile/scramble.h"

namespace quav {

// The plain texts go straight into `bytes`: import encodes every song here.
// The fields lie back to back and fill the record, so every byte is written.
void EncodeSong(const SongText& song, RecordBytes& bytes) {
  SetStoredLevel(bytes, song.level);
  const auto writeText = [&bytes](std::string_view text, SongTextField field) {
    const StoredTextRoom room = TextRoom(bytes, field);
    text = text.substr(0, room.capacity);
    ScrambleBytes(text.data(), text.size(), room.chars);
    SetStoredTextLength(bytes, field, text.size());
  };
  writeText(song.clue, SongTextField::kClue);
  writeText(song.title, SongTextField::kTitle);
  writeText(song.lyrics, SongTextField::kLyrics);
  SetStoredNumber(bytes, song.number);
}

RecordBytes EncodeHeaderRecord(std::int32_t headerMark) {
  RecordBytes bytes;
  EncodeSong(
      {.level = kHeaderLevel, .clue = {}, .title = {}, .lyrics = {}, .number = Low16(headerMark)},
      bytes);
  return bytes;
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
