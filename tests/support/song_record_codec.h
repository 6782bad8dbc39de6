#pragma once
// A song record decoded into its fields, every stored byte kept (those after
// a text's length too), so a record decoded and encoded again is unchanged;
// and the scrambling of such fields. Tests and the generator build and read
// fixture files with it; the programs encode only through EncodeSong.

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

template <std::size_t Capacity>
void ScrambleText(CountedText<Capacity>& text) {
  for (std::size_t i = 0; i < text.Length(); ++i) {
    text.Chars()[i] = static_cast<std::uint8_t>(text.Chars()[i] + ScrambleOffset);
  }
}

template <std::size_t Capacity>
void UnscrambleText(CountedText<Capacity>& text) {
  for (std::size_t i = 0; i < text.Length(); ++i) {
    text.Chars()[i] = static_cast<std::uint8_t>(text.Chars()[i] - ScrambleOffset);
  }
}

namespace record_codec_detail {

template <std::size_t Capacity>
void EncodeText(const CountedText<Capacity>& text, RecordBytes& bytes, std::size_t offset) {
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

}  // namespace record_codec_detail

inline RecordBytes EncodeSongRecord(const SongRecord& record) {
  RecordBytes bytes{};
  bytes[kLevelOffset] = static_cast<std::uint8_t>(record.Level);
  record_codec_detail::EncodeText(record.Clue, bytes, kClueOffset);
  record_codec_detail::EncodeText(record.Title, bytes, kTitleOffset);
  record_codec_detail::EncodeText(record.Lyrics, bytes, kLyricsOffset);
  SetStoredNumber(bytes, record.Number);
  return bytes;
}

// Length bytes above a field's capacity are clamped to it.
inline SongRecord DecodeSongRecord(const RecordBytes& bytes) {
  SongRecord record;
  record.Level = static_cast<char>(bytes[kLevelOffset]);
  record_codec_detail::DecodeText(bytes, kClueOffset, record.Clue);
  record_codec_detail::DecodeText(bytes, kTitleOffset, record.Title);
  record_codec_detail::DecodeText(bytes, kLyricsOffset, record.Lyrics);
  record.Number = StoredNumber(bytes);
  return record;
}

// "R", 398 zero bytes, then the low 16 bits of the mark, as EncodeHeaderRecord
// encodes it.
inline SongRecord MakeHeaderRecord(std::int32_t headerMark) {
  SongRecord header;  // texts empty, their bytes zero
  header.Level = kHeaderLevel;
  header.Number = Low16(headerMark);
  return header;
}

}  // namespace quav
