#include "songfile/song_record.h"

#include <algorithm>

#include "platform/text/text_to_integer.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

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

void SetStoredNumber(RecordBytes& bytes, std::int16_t number) {
  const auto value = static_cast<std::uint16_t>(number);
  bytes[kNumberOffset] = static_cast<std::uint8_t>(value & 0xFFu);
  bytes[kNumberOffset + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace quav
