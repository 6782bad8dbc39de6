#pragma once
// A record as tests build and inspect it: every byte of each field kept (those
// after a text's length too), texts still scrambled, with an encoder and a
// decoder of its own. The product encodes through EncodeSong only; this
// second, independent layout is what the tests hold it to.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/text/text_to_integer.h"
#include "songfile/counted_text.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"

namespace quav {

struct SongRecord {
  char Level = '0';
  CountedText<kClueCapacity> Clue;
  CountedText<kTitleCapacity> Title;
  CountedText<kLyricsCapacity> Lyrics;
  std::int16_t Number = 0;

  friend bool operator==(const SongRecord&, const SongRecord&) = default;
};

// Scrambles a counted text's characters in place, those within its length.
template <std::size_t Capacity>
void ScrambleText(CountedText<Capacity>& text) {
  std::uint8_t* chars = text.Chars().data();
  ScrambleBytes(reinterpret_cast<const char*>(chars), std::min(text.Length(), Capacity), chars);
}

// Gives a scrambled counted text its plain characters back, in place.
template <std::size_t Capacity>
void UnscrambleText(CountedText<Capacity>& text) {
  std::uint8_t* chars = text.Chars().data();
  UnscrambleBytes(chars, std::min(text.Length(), Capacity), reinterpret_cast<char*>(chars));
}

namespace song_record_codec_detail {
template <std::size_t Capacity>
void EncodeText(const CountedText<Capacity>& text, std::size_t offset, RecordBytes& bytes) {
  bytes[offset] = static_cast<std::uint8_t>(text.Length());
  std::copy(text.Chars().begin(), text.Chars().end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}
template <std::size_t Capacity>
void DecodeText(const RecordBytes& bytes, std::size_t offset, CountedText<Capacity>& text) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1);
  std::copy(first, first + static_cast<std::ptrdiff_t>(Capacity), text.Chars().begin());
  text.SetStoredLength(bytes[offset]);
}
}  // namespace song_record_codec_detail

// Each field at its offset, all 401 bytes.
inline RecordBytes EncodeSongRecord(const SongRecord& record) {
  using namespace song_record_codec_detail;
  RecordBytes bytes{};
  bytes[kLevelOffset] = static_cast<std::uint8_t>(record.Level);
  EncodeText(record.Clue, kClueOffset, bytes);
  EncodeText(record.Title, kTitleOffset, bytes);
  EncodeText(record.Lyrics, kLyricsOffset, bytes);
  SetStoredNumber(bytes, record.Number);
  return bytes;
}

// Length bytes above a field's capacity are clamped to it.
inline SongRecord DecodeSongRecord(const RecordBytes& bytes) {
  using namespace song_record_codec_detail;
  SongRecord record;
  record.Level = static_cast<char>(bytes[kLevelOffset]);
  DecodeText(bytes, kClueOffset, record.Clue);
  DecodeText(bytes, kTitleOffset, record.Title);
  DecodeText(bytes, kLyricsOffset, record.Lyrics);
  record.Number = StoredNumber(bytes);
  return record;
}

// "R", empty texts, then the low 16 bits of the mark as the Number.
inline SongRecord MakeHeaderRecord(std::int32_t headerMark) {
  SongRecord header;
  header.Level = kHeaderLevel;
  header.Number = Low16(headerMark);
  return header;
}

}  // namespace quav
