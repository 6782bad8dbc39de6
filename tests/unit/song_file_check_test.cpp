// The checks check and repair share, over record bytes: which problems each
// damaged record has, what a repair makes of it, and which problems a repair
// may mend without guessing.

#include "songfile/song_file_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "songfile/song_record.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav {
namespace {

using test::MakeSong;
using Kind = RecordProblemKind;

RecordBytes Song(char level, std::int16_t number) {
  return EncodeSongRecord(MakeSong({level, "Title"}, number));
}
RecordBytes Header(std::int32_t mark) { return EncodeSongRecord(MakeHeaderRecord(mark)); }

std::vector<RecordProblem> Problems(const SongFileCheck& check, const RecordBytes& bytes,
                                    std::int64_t position) {
  std::vector<RecordProblem> problems;
  check.CheckRecord(bytes, position, problems);
  return problems;
}

TEST(SongFileCheckTest, ACleanSongAndHeaderHaveNoProblems) {
  const SongFileCheck check(4242);
  EXPECT_TRUE(Problems(check, Header(4242), 0).empty());
  EXPECT_TRUE(Problems(check, Song('5', 17), 17).empty());
  EXPECT_TRUE(Problems(check, Song('1', kMaxSongs), kMaxSongs).empty());
}

TEST(SongFileCheckTest, EachDamageIsNamedWithItsRecord) {
  const SongFileCheck withMark(70000);  // low 16 bits: 4464
  const SongFileCheck withoutMark(std::nullopt);

  RecordBytes header = Header(4242);
  header[kLevelOffset] = '1';
  EXPECT_EQ(Problems(withMark, header, 0),
            (std::vector<RecordProblem>{{0, Kind::kWrongHeaderLevel, '1', 'R'},
                                        {0, Kind::kWrongHeaderNumber, 4242, 4464}}));
  EXPECT_EQ(Problems(withoutMark, header, 0),
            (std::vector<RecordProblem>{{0, Kind::kWrongHeaderLevel, '1', 'R'}}));

  RecordBytes song = Song('0', -3);
  song[kClueOffset] = 161;
  song[kTitleOffset] = 76;
  song[kLyricsOffset] = 255;
  EXPECT_EQ(Problems(withoutMark, song, 17),
            (std::vector<RecordProblem>{{17, Kind::kNumber, -3, 17},
                                        {17, Kind::kLevel, '0', 0},
                                        {17, Kind::kClueLength, 161, 160},
                                        {17, Kind::kTitleLength, 76, 75},
                                        {17, Kind::kLyricsLength, 255, 160}}));
  // At capacity is not above it.
  song = Song('2', 4);
  song[kClueOffset] = 160;
  song[kTitleOffset] = 75;
  song[kLyricsOffset] = 160;
  EXPECT_TRUE(Problems(withoutMark, song, 4).empty());
  // Beyond the last position a file can number, the size is the problem,
  // not each number.
  EXPECT_TRUE(Problems(withoutMark, Song('2', -32768), kMaxSongs + 1).empty());
}

// The quick test a pass runs first passes a song exactly when CheckRecord
// finds nothing in it: every value of each byte it looks at, at positions
// where the number counts and past the last one that can be numbered.
TEST(SongFileCheckTest, SoundSongIsOneWithoutProblems) {
  const SongFileCheck check(std::nullopt);
  const std::size_t looked[] = {kLevelOffset,  kClueOffset,   kTitleOffset,
                                kLyricsOffset, kNumberOffset, kNumberOffset + 1};
  for (const std::int64_t position : {std::int64_t{1}, std::int64_t{255}, std::int64_t{256},
                                      std::int64_t{kMaxSongs}, std::int64_t{kMaxSongs + 1}}) {
    for (const std::size_t offset : looked) {
      for (int value = 0; value < 256; ++value) {
        RecordBytes bytes = Song('3', static_cast<std::int16_t>(position));
        bytes[offset] = static_cast<std::uint8_t>(value);
        EXPECT_EQ(SongFileCheck::IsSoundSong(bytes, position),
                  Problems(check, bytes, position).empty())
            << "position " << position << ", byte " << offset << " = " << value;
      }
    }
  }
}

TEST(SongFileCheckTest, SizeProblems) {
  const SongFileCheck check(std::nullopt);
  const auto problems = [&](long long bytes) {
    std::vector<RecordProblem> found;
    check.CheckSize(bytes, found);
    return found;
  };
  EXPECT_TRUE(problems(401).empty());
  EXPECT_TRUE(problems(401LL * (kMaxSongs + 1)).empty());
  EXPECT_EQ(problems(3 * 401 + 100),
            (std::vector<RecordProblem>{{3, Kind::kPartialRecord, 100, 0}}));
  EXPECT_EQ(
      problems(401LL * (kMaxSongs + 3) + 1),
      (std::vector<RecordProblem>{{kMaxSongs + 1, Kind::kTooManySongs, kMaxSongs + 2, kMaxSongs},
                                  {kMaxSongs + 3, Kind::kPartialRecord, 1, 0}}));
}

TEST(SongFileCheckTest, ProblemTexts) {
  const struct {
    RecordProblem problem;
    const char* text;
  } cases[] = {
      {{17, Kind::kNumber, 3, 17}, "record 17: number is 3, expected 17"},
      {{0, Kind::kWrongHeaderNumber, -1, 4242},
       "record 0: number is -1, expected 4242 for the mark"},
      {{0, Kind::kWrongHeaderLevel, 'x', 'R'}, "record 0: header level \"x\", expected \"R\""},
      {{0, Kind::kWrongHeaderLevel, 0, 'R'}, "record 0: header level byte 0x00, expected \"R\""},
      {{5, Kind::kLevel, '7', 0}, "record 5: level \"7\" is not 1 to 5"},
      {{5, Kind::kLevel, 0xE9, 0}, "record 5: level byte 0xE9 is not 1 to 5"},
      {{5, Kind::kLevel, '"', 0}, "record 5: level byte 0x22 is not 1 to 5"},
      {{2, Kind::kTitleLength, 200, 75}, "record 2: title length 200 is above 75"},
      {{2, Kind::kClueLength, 161, 160}, "record 2: clue length 161 is above 160"},
      {{2, Kind::kLyricsLength, 255, 160}, "record 2: lyrics length 255 is above 160"},
      {{3, Kind::kPartialRecord, 100, 0}, "record 3: a partial record of 100 bytes at the end"},
      {{32768, Kind::kTooManySongs, 32770, 32767},
       "record 32768: more than 32767 songs (the file holds 32770)"},
  };
  for (const auto& c : cases) EXPECT_EQ(DescribeRecordProblem(c.problem), c.text);
}

TEST(SongFileCheckTest, RepairMendsOnlyWhatNeedsNoGuess) {
  const SongFileCheck withMark(4242);
  const SongFileCheck withoutMark(std::nullopt);
  for (Kind kind : {Kind::kPartialRecord, Kind::kNumber, Kind::kClueLength, Kind::kTitleLength,
                    Kind::kLyricsLength}) {
    EXPECT_TRUE(withMark.Mends(kind));
    EXPECT_TRUE(withoutMark.Mends(kind));
  }
  EXPECT_TRUE(withMark.Mends(Kind::kWrongHeaderLevel));
  EXPECT_TRUE(withMark.Mends(Kind::kWrongHeaderNumber));
  EXPECT_FALSE(withoutMark.Mends(Kind::kWrongHeaderLevel));
  EXPECT_FALSE(withMark.Mends(Kind::kLevel));
  EXPECT_FALSE(withMark.Mends(Kind::kTooManySongs));
}

TEST(SongFileCheckTest, RepairedRecords) {
  const SongFileCheck withMark(4242);
  const SongFileCheck withoutMark(std::nullopt);

  // A song: renumbered, lengths clamped, the level and every other byte kept.
  RecordBytes song = Song('9', 3);
  song[kTitleOffset] = 200;
  song[kTitleOffset + 75] = 0xAB;  // a byte after the text stays as it was
  RecordBytes expected = song;
  SetStoredNumber(expected, 17);
  expected[kTitleOffset] = 75;
  EXPECT_EQ(withoutMark.Repaired(song, 17), expected);
  EXPECT_TRUE(Problems(withoutMark, withoutMark.Repaired(song, 17), 17) ==
              (std::vector<RecordProblem>{{17, Kind::kLevel, '9', 0}}));

  // A clean record comes back byte for byte, a header with a title included.
  RecordBytes titled = Header(4242);
  titled[kTitleOffset] = 3;
  EXPECT_EQ(withMark.Repaired(titled, 0), titled);
  EXPECT_EQ(withMark.Repaired(Song('2', 5), 5), Song('2', 5));

  // A wrong header becomes the standard one for the mark, only with the mark.
  RecordBytes wrong = Header(99);
  wrong[kLevelOffset] = 'Q';
  EXPECT_EQ(withMark.Repaired(wrong, 0), Header(4242));
  EXPECT_EQ(withoutMark.Repaired(wrong, 0), wrong);
}

}  // namespace
}  // namespace quav
