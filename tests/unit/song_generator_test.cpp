// The generated song files the benchmarks and reliability tests stand on.

#include "tests/generator/song_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>

#include "songfile/scramble.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

// The cast matters because char may be signed: a title byte such as 0x81 would then compare as a
// negative number and equal none of the constants. Accepted are 0x20 to 0x7E and the four listed
// bytes above ASCII.
bool IsTitleCharacter(char c) {
  auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x20 && byte < 0x7F) || byte == 0x81 || byte == 0x82 || byte == 0x85 ||
         byte == 0xA4;
}

TEST(SongGeneratorTest, WritesHeaderThenSongsNumberedByPosition) {
  constexpr std::int32_t kSongs = 700;
  std::string bytes = GenerateSongFile(kSongs, -2, 7);
  // One header record comes before the songs, so 700 songs take 701 records. This is an ASSERT
  // because the loop below cuts records out of the string by position.
  ASSERT_EQ(bytes.size(), (kSongs + 1) * kSongRecordSize);

  std::string header = bytes.substr(0, kSongRecordSize);
  EXPECT_EQ(header[0], 'R');
  EXPECT_EQ(header.substr(1, 398), std::string(398, '\0'));
  EXPECT_EQ(static_cast<unsigned char>(header[399]), 0xFE);  // -2, low byte first
  EXPECT_EQ(static_cast<unsigned char>(header[400]), 0xFF);

  std::set<char> levels;
  std::set<std::string> titles;
  std::size_t repeated = 0, full = 0, short_ = 0;
  for (std::int32_t position = 1; position <= kSongs; ++position) {
    // Record 0 is the header, so the song at a position has that same record index and its stored
    // number must equal it.
    SongRecord song = RecordAt(bytes, static_cast<std::size_t>(position));
    ASSERT_EQ(song.Number, position);
    ASSERT_GE(song.Level, '1');
    ASSERT_LE(song.Level, '5');
    levels.insert(song.Level);

    std::string title = PlainTitle(song);
    ASSERT_FALSE(title.empty()) << "song " << position;
    ASSERT_LE(title.size(), 75u);
    for (char c : title) ASSERT_TRUE(IsTitleCharacter(c)) << "song " << position << ": " << title;
    // insert() reports false in second for a title already in the set, so this counts songs whose
    // title came earlier in the file.
    if (!titles.insert(title).second) ++repeated;
    if (title.size() == 75) ++full;
    if (title.size() <= 12) ++short_;

    // Stored texts are scrambled: the title's first byte is not the plain one.
    EXPECT_NE(static_cast<char>(song.Title.Chars()[0]), title[0]);
    // Clue and lyrics hold two lines joined by a blank.
    SongRecord plain = song;
    // UnscrambleText works in place, so it is given the copy and the song keeps its stored form.
    UnscrambleText(plain.Clue);
    UnscrambleText(plain.Lyrics);
    EXPECT_NE(plain.Clue.View().find(' '), std::string_view::npos);
    EXPECT_GT(plain.Lyrics.Length(), 10u);
  }
  // Each level was held to '1' to '5' in the loop, so five distinct values mean that every level
  // occurs.
  EXPECT_EQ(levels.size(), 5u);
  // These three bounds hold for the 700 songs of seed 7. A change to how the generator draws
  // titles can break them even while each single record stays valid.
  EXPECT_GT(repeated, 10u);
  EXPECT_GT(full, 5u);
  EXPECT_GT(short_, 50u);
}

TEST(SongGeneratorTest, SameSeedSameBytesOtherSeedOtherSongs) {
  EXPECT_EQ(GenerateSongFile(50, 1, 3), GenerateSongFile(50, 1, 3));
  std::string other = GenerateSongFile(50, 1, 4);
  // Both files carry mark 1, so the header is cut off and the difference has to come from the
  // songs themselves.
  EXPECT_NE(GenerateSongFile(50, 1, 3).substr(kSongRecordSize), other.substr(kSongRecordSize));
  // A longer file starts with the same songs.
  EXPECT_EQ(GenerateSongFile(80, 1, 3).substr(0, 51 * kSongRecordSize), GenerateSongFile(50, 1, 3));
}

TEST(SongGeneratorTest, SizesFromHeaderOnlyToTheLargestFile) {
  // With no songs the file is the header record alone, not an empty string.
  EXPECT_EQ(GenerateSongFile(0, 5, 1),
            std::string(reinterpret_cast<const char*>(EncodeSongRecord(MakeHeaderRecord(5)).data()),
                        kSongRecordSize));
  std::string largest = GenerateSongFile(kMaxSongs, 5, 1);
  ASSERT_EQ(largest.size(), static_cast<std::size_t>(kMaxSongs + 1) * kSongRecordSize);
  EXPECT_EQ(RecordAt(largest, static_cast<std::size_t>(kMaxSongs)).Number, kMaxSongs);
  // One song too many and a negative count both throw, so the accepted counts run from 0 to
  // kMaxSongs, both ends included.
  EXPECT_THROW(GenerateSongFile(kMaxSongs + 1, 5, 1), std::invalid_argument);
  EXPECT_THROW(GenerateSongFile(-1, 5, 1), std::invalid_argument);
}

}  // namespace
}  // namespace quav::test
