// The every-byte song files the round-trip tests stand on: each byte value in
// the texts of even a one-song file, texts at full length and empty, zeros
// after each text and song k numbered k, as quavedit stores songs.

#include "tests/generator/every_byte_songs.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <string>

#include "songfile/scramble.h"
#include "songfile/song_record.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

// The stored field at `offset`: its length byte and the bytes after the text.
void ExpectZerosAfterText(const std::string& file, std::size_t position, std::size_t offset,
                          std::size_t capacity) {
  const std::size_t field = position * kSongRecordSize + offset;
  const auto length = static_cast<unsigned char>(file[field]);
  ASSERT_LE(length, capacity) << "record " << position;
  EXPECT_EQ(file.substr(field + 1 + length, capacity - length),
            std::string(capacity - length, '\0'))
      << "record " << position << " offset " << offset;
}

template <std::size_t Capacity>
void Collect(CountedText<Capacity> text, std::bitset<256>& seen) {
  UnscrambleText(text);
  for (char c : text.View()) seen.set(static_cast<unsigned char>(c));
}

TEST(EveryByteSongsTest, OneSongHoldsEveryByteValueAtFullLength) {
  const std::string file = GenerateEveryByteSongFile(1, -123456789);
  ASSERT_EQ(file.size(), 2 * kSongRecordSize);
  EXPECT_EQ(RecordAt(file, 0), MakeHeaderRecord(-123456789));
  const SongRecord song = RecordAt(file, 1);
  EXPECT_EQ(song.Number, 1);
  EXPECT_EQ(song.Title.Length(), 75u);
  EXPECT_EQ(song.Clue.Length(), 160u);
  EXPECT_EQ(song.Lyrics.Length(), 160u);
  std::bitset<256> seen;
  Collect(song.Title, seen);
  Collect(song.Clue, seen);
  Collect(song.Lyrics, seen);
  EXPECT_TRUE(seen.all()) << seen.count() << " byte values";
}

TEST(EveryByteSongsTest, SongsAreStoredAsQuaveditStoresThem) {
  constexpr std::int32_t kSongs = 500;
  const std::string file = GenerateEveryByteSongFile(kSongs, 4242, 3);
  ASSERT_EQ(file.size(), (kSongs + 1) * kSongRecordSize);
  std::size_t empty = 0;
  std::size_t full = 0;
  std::size_t between = 0;
  for (std::size_t k = 1; k <= kSongs; ++k) {
    const SongRecord song = RecordAt(file, k);
    ASSERT_EQ(song.Number, static_cast<std::int16_t>(k));
    ASSERT_GE(song.Level, '1');
    ASSERT_LE(song.Level, '5');
    ExpectZerosAfterText(file, k, kClueOffset, 160);
    ExpectZerosAfterText(file, k, kTitleOffset, kTitleCapacity);
    ExpectZerosAfterText(file, k, kLyricsOffset, 160);
    if (song.Title.Length() == 0) ++empty;
    else if (song.Title.Length() == kTitleCapacity) ++full;
    else ++between;
  }
  EXPECT_GT(empty, 0u);
  EXPECT_GT(full, 0u);
  EXPECT_GT(between, 0u);
  EXPECT_NE(GenerateEveryByteSongFile(kSongs, 4242, 4), file);
  EXPECT_EQ(GenerateEveryByteSongFile(kSongs, 4242, 3), file);
}

}  // namespace
}  // namespace quav::test
