// The readers keep a field as a view of their 64 KiB buffer until the buffer
// is filled again. These inputs put the buffer's end at every byte of a row
// that has unescaped and escaped fields, a two-byte character, a number and
// a field of exactly its capacity, so a view that outlived its bytes, or a
// character cut by the buffer's end, comes out wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "interchange/song_fields.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"
#include "tests/support/song_input_reading.h"

namespace quav {
namespace {

using test::ReadAllSongs;
using test::ReadOutcome;

constexpr std::size_t kBuffer = 64 * 1024;  // BufferedBytes' buffer

// Rows before the one looked at, filling the input up to `before` bytes; the
// same after it, so that the next fill of the buffer writes over all of it.
std::string Padding(std::size_t before, std::string row(std::size_t)) {
  std::string text;
  for (std::size_t n = 0; text.size() + 200 < before; ++n) text += row(n);
  return text;
}

const std::string kFullTitle(75, 'T');
const std::string kTitle = "Caf\xc3\xa9 \"Noir\"";  // as UTF-8, a quote inside
const SongInput kLast{0, '4', kFullTitle, "Caf\x82 \"Noir\"", "plain lyrics"};

std::string CsvPadRow(std::size_t n) {
  return "3,Pad " + std::to_string(n) + "," + std::string(150, 'p') + ",x\n";
}

std::string JsonlPadRow(std::size_t n) {
  return "{\"number\":" + std::to_string(n) + ",\"level\":3,\"title\":\"Pad\",\"clue\":\"" +
         std::string(150, 'p') + "\"}\n";
}

// Reads `input` and checks it: no problems, songs after the row looked at,
// and that row, after `padRows` padding rows, read as kLast from line
// padRows + linesBefore.
ReadOutcome ReadRowAfterPadding(ExportFormat format, const std::string& input, std::size_t padRows,
                                std::int64_t linesBefore) {
  ReadOutcome outcome = ReadAllSongs(format, input);
  EXPECT_EQ(outcome.problems, std::vector<InputProblem>{});
  if (outcome.songs.size() <= padRows + 1) {
    ADD_FAILURE() << outcome.songs.size() << " songs read, " << padRows << " padding rows before";
    return outcome;
  }
  SongInput expected = kLast;
  expected.line = static_cast<std::int64_t>(padRows) + linesBefore;
  EXPECT_EQ(outcome.songs[padRows], expected);
  return outcome;
}

TEST(FieldViewsTest, CsvFieldsAcrossTheBufferEnd) {
  for (std::size_t shift = 0; shift < 120; ++shift) {
    std::string csv = "level,title,clue,lyrics\n";
    csv += Padding(kBuffer - 100 + shift, CsvPadRow);
    const auto padRows = static_cast<std::size_t>(std::count(csv.begin(), csv.end(), '\n')) - 1;
    csv += "4," + kFullTitle + ",\"Caf\xc3\xa9 \"\"Noir\"\"\",plain lyrics\n";
    csv += Padding(kBuffer + 1000, CsvPadRow);
    SCOPED_TRACE("shift " + std::to_string(shift));
    const ReadOutcome outcome = ReadRowAfterPadding(ExportFormat::kCsv, csv, padRows, 2);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(outcome.songs.front().clue, std::string(150, 'p'));
  }
}

TEST(FieldViewsTest, JsonlStringsAndNumbersAcrossTheBufferEnd) {
  for (std::size_t shift = 0; shift < 140; ++shift) {
    std::string jsonl = Padding(kBuffer - 100 + shift, JsonlPadRow);
    const auto padRows = static_cast<std::size_t>(std::count(jsonl.begin(), jsonl.end(), '\n'));
    jsonl += "{\"number\":123456789,\"level\":4.0e0,\"title\":\"" + kFullTitle +
             "\",\"clue\":\"Caf\xc3\xa9 \\\"Noir\\\"\",\"lyrics\":\"plain \\u006Cyrics\"}\n";
    jsonl += Padding(kBuffer + 1000, JsonlPadRow);
    SCOPED_TRACE("shift " + std::to_string(shift));
    ReadRowAfterPadding(ExportFormat::kJsonl, jsonl, padRows, 1);
    ASSERT_FALSE(HasFailure());
  }
}

// A text one character over its capacity, and one that needs the look-alike
// fitting, wherever the buffer ends in them.
TEST(FieldViewsTest, CapacityIsCountedAcrossTheBufferEnd) {
  for (std::size_t shift = 0; shift < 100; shift += 3) {
    std::string csv = "level,title\n";
    csv += Padding(kBuffer - 60 + shift, [](std::size_t n) {
      return "1,Pad " + std::to_string(n) + " " + std::string(60, 'q') + "\n";
    });
    const auto line = static_cast<std::int64_t>(std::count(csv.begin(), csv.end(), '\n')) + 1;
    csv += "2," + std::string(74, 'e') + "\xc3\xa9\xc3\xa9\n";
    csv += "2," + std::string(72, 'w') + "\xe2\x80\xa6\n";
    csv += Padding(kBuffer + 1000,
                   [](std::size_t n) { return "1,After " + std::to_string(n) + "\n"; });
    const ReadOutcome strict = ReadAllSongs(ExportFormat::kCsv, csv);
    EXPECT_EQ(strict.problems,
              (std::vector<InputProblem>{
                  {line, "title is 76 characters, at most 75"},
                  {line + 1,
                   "title: character 73 \"\xe2\x80\xa6\" (U+2026) has no CP437 form "
                   "(--lossy stores a plain look-alike, or ?)"}}))
        << "shift " << shift;
    const ReadOutcome lossy =
        ReadAllSongs(ExportFormat::kCsv, csv, {.lossy = true, .delimiter = std::nullopt});
    const auto wide = std::find_if(lossy.songs.begin(), lossy.songs.end(),
                                   [line](const SongInput& song) { return song.line == line + 1; });
    ASSERT_NE(wide, lossy.songs.end());
    EXPECT_EQ(wide->title, std::string(72, 'w') + "...") << "shift " << shift;
  }
}

// What import stores is the record SongFromFields fills in place: the same
// bytes EncodeSong makes of the plain texts, whatever the record held before.
TEST(FieldViewsTest, FilledRecordIsWhatEncodeSongMakes) {
  FieldText level, title, clue;
  level.Put("expert");
  title.Put(kTitle);
  clue.Put(std::string(160, 'c'));
  EncodedSong song;
  song.record.fill(0xEE);
  std::vector<InputProblem> problems;
  ASSERT_TRUE(SongFromFields({.level = &level, .title = &title, .clue = &clue, .lyrics = nullptr},
                             7, false, song, problems));
  EXPECT_EQ(problems, std::vector<InputProblem>{});
  EXPECT_EQ(song.line, 7);
  const std::string plainClue(160, 'c');
  RecordBytes expected;
  EncodeSong(
      {.level = '4', .clue = plainClue, .title = "Caf\x82 \"Noir\"", .lyrics = "", .number = 0},
      expected);
  EXPECT_EQ(song.record, expected);
  EXPECT_EQ(Unscrambled(StoredSongFields(song.record).Title()), "Caf\x82 \"Noir\"");
}

}  // namespace
}  // namespace quav
