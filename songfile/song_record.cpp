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

// The one place that lays fields at their offsets. They lie back to back and
// fill the record, so every byte of `bytes` is written.
void WriteSongRecord(const SongRecord& record, RecordBytes& bytes) {
  bytes[kLevelOffset] = static_cast<std::uint8_t>(record.Level);
  EncodeText(record.Clue, bytes, kClueOffset);
  EncodeText(record.Title, bytes, kTitleOffset);
  EncodeText(record.Lyrics, bytes, kLyricsOffset);
  SetStoredNumber(bytes, record.Number);
}

}  // namespace

RecordBytes EncodeSongRecord(const SongRecord& record) {
  RecordBytes bytes;
  WriteSongRecord(record, bytes);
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

void EncodeSong(const SongText& song, RecordBytes& bytes) {
  SongRecord record;
  record.Level = song.level;
  record.Clue.Assign(song.clue);  // Assign cuts to the capacity and zeros the rest
  record.Title.Assign(song.title);
  record.Lyrics.Assign(song.lyrics);
  ScrambleText(record.Clue);
  ScrambleText(record.Title);
  ScrambleText(record.Lyrics);
  record.Number = song.number;
  WriteSongRecord(record, bytes);  // straight into `bytes`: import encodes every song here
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
