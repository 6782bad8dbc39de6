// export through the real program: exact CSV and JSON Lines text for a small
// hand-built file with awkward texts, a damaged file, and the files that
// cannot be exported.

#include <gtest/gtest.h>

#include <string>

#include "songfile/song_record.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/generator/every_byte_songs.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

// Checks `quavsongs export` from outside: a test builds the bytes of a song file, writes them into
// a temporary folder, runs the program there and compares exit status, standard output and
// standard error. Expected texts are spelled out in full, so a changed quote, line end or message
// fails. Two tests go further: one imports what it exported and compares the song file byte for
// byte, another runs check and repair on the same unusable files. Loops take a new folder per
// case, so no case sees another's files.
constexpr std::int32_t kMark = 4242;

// Texts a spreadsheet or a JSON reader trips over: a comma, quotes, a
// leading blank, a backslash, a CP437 letter, a 0 byte and control bytes,
// CR and LF among them, which go out as their CP437 glyphs.
std::string AwkwardFile() {
  // The CP437 bytes and their glyphs: 0x82 is é, 0x01 ☺, 0x1F ▼, 0x7F ⌂, CR ♪, LF ◙, and 0 goes
  // out as ␀. The text with the 0 byte needs its length, 8, since a plain literal would end at
  // "nul".
  return MakeSongFile(kMark, {{'1', "Plain", "", ""},
                              {'2', "Commas, here", "say \"hi\"", " leading blank"},
                              {'5', "Caf\x82", std::string("nul\0byte", 8), "line\r\nbreak"},
                              {'3', "back\\slash", "\x01\x1f\x7f", "trailing "}});
}

TEST(QuavsongsExportTest, CsvOfAwkwardTexts) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", AwkwardFile());
  const RunResult run = RunQuavsongs(dir.Path(), {"export"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Rows end in CR LF. A comma, a quote or a blank at either end puts a field in quotes, with
  // inner quotes doubled; a backslash or a glyph does not. Song 3 stays on one row because its CR
  // and LF are glyphs by now.
  EXPECT_EQ(run.out,
            "number,level,title,clue,lyrics\r\n"
            "1,1,Plain,,\r\n"
            "2,2,\"Commas, here\",\"say \"\"hi\"\"\",\" leading blank\"\r\n"
            "3,5,Caf\u00e9,nul\u2400byte,line\u266a\u25d9break\r\n"
            "4,3,back\\slash,\u263a\u25bc\u2302,\"trailing \"\r\n");
}

TEST(QuavsongsExportTest, JsonLinesOfAwkwardTexts) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", AwkwardFile());
  const RunResult run = RunQuavsongs(dir.Path(), {"export", "--format", "jsonl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "{\"number\":1,\"level\":1,\"title\":\"Plain\",\"clue\":\"\",\"lyrics\":\"\"}\n"
            "{\"number\":2,\"level\":2,\"title\":\"Commas, here\",\"clue\":\"say \\\"hi\\\"\","
            "\"lyrics\":\" leading blank\"}\n"
            "{\"number\":3,\"level\":5,\"title\":\"Caf\u00e9\",\"clue\":\"nul\u2400byte\","
            "\"lyrics\":\"line\u266a\u25d9break\"}\n"
            "{\"number\":4,\"level\":3,\"title\":\"back\\\\slash\",\"clue\":\"\u263a\u25bc\u2302\","
            "\"lyrics\":\"trailing \"}\n");
}

TEST(QuavsongsExportTest, EveryByteValueComesBackThroughBothFormats) {
  const std::string original = GenerateEveryByteSongFile(12, kMark);
  for (const char* format : {"csv", "jsonl"}) {
    TempDir dir;
    WriteFileBytes(dir / "SONGS.DAT", original);
    const RunResult exported = RunQuavsongs(dir.Path(), {"export", "--format", format, "-o", "x"});
    // Stops here on failure, as the import below reads the file x this run writes.
    ASSERT_EQ(exported.status, 0) << exported.err;
    const RunResult imported =
        RunQuavsongs(dir.Path(), {"import", "--replace", "--no-backup", "--format", format, "x"});
    EXPECT_EQ(imported.err, "") << format;
    EXPECT_EQ(imported.out, "replaced 12 songs with 12; SONGS.DAT now holds 12 songs\n");
    // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
    EXPECT_TRUE(SongFileBytes(dir) == original) << format;
  }
}

TEST(QuavsongsExportTest, DamagedFileGivesItsWholeRecordsWithAWarning) {
  TempDir dir;
  // A partial record, a level outside 1 to 5 and a number out of order: the
  // record is shown as stored, nothing hidden.
  std::string file = MakeSongFile(kMark, {{'1', "One"}, {'7', "Two", "c", "l", 9}});
  // The header and two songs fill 3 * 401 = 1203 bytes, so these 100 are too few for another
  // record.
  WriteFileBytes(dir / "SONGS.DAT", file + std::string(100, '\x07'));
  const RunResult csv = RunQuavsongs(dir.Path(), {"export"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(
      csv.err,
      "quavsongs: warning: SONGS.DAT ends in a partial record of 100 bytes; it is left out\n");
  // The second song shows its stored number 9, not its position 2.
  EXPECT_EQ(csv.out, "number,level,title,clue,lyrics\r\n1,1,One,clue,lyrics\r\n9,7,Two,c,l\r\n");
  const RunResult json = RunQuavsongs(dir.Path(), {"export", "--format=jsonl"});
  // A level outside 1 to 5 becomes the string "7", while a valid one stays a number.
  EXPECT_EQ(json.out,
            "{\"number\":1,\"level\":1,\"title\":\"One\",\"clue\":\"clue\",\"lyrics\":\"lyrics\"}\n"
            "{\"number\":9,\"level\":\"7\",\"title\":\"Two\",\"clue\":\"c\",\"lyrics\":\"l\"}\n");
}

TEST(QuavsongsExportTest, LengthBytesAboveCapacityAreReadAsTheCapacity) {
  TempDir dir;
  std::string file = MakeSongFile(kMark, {{'3', std::string(75, 'T'), "c", "l"}});
  // Skips the 401-byte header to reach the title's length byte. The title already fills its 75
  // bytes, so 200 must be cut to 75; taken as it stands, it would run 125 bytes past the title.
  file[401 + 162] = static_cast<char>(200);
  WriteFileBytes(dir / "SONGS.DAT", file);
  const RunResult run = RunQuavsongs(dir.Path(), {"export"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "number,level,title,clue,lyrics\r\n1,3," + std::string(75, 'T') + ",c,l\r\n");
}

TEST(QuavsongsExportTest, MissingAndEmptyFilesAreOneLineAndStatusOne) {
  struct Case {
    bool present;
    std::string bytes;
    std::string err;
  };
  // A missing file and an empty one get different messages. 200 bytes is still short of a 401-byte
  // header.
  const Case cases[] = {
      {false, "", "quavsongs: SONGS.DAT: No such file or directory\n"},
      {true, "", "quavsongs: SONGS.DAT: no header record (the file is 0 bytes)\n"},
      {true, std::string(200, 'R'),
       "quavsongs: SONGS.DAT: no header record (the file is 200 bytes)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.present) WriteFileBytes(dir / "SONGS.DAT", c.bytes);
    // Every command stops the same way; export makes no output file.
    const std::vector<std::vector<std::string>> commands = {
        {"export"}, {"export", "-o", "out.csv"}, {"check"}, {"repair", "--mark", "1"}};
    // The commands share one folder, so the checks after this loop cover what all four left
    // behind.
    for (const std::vector<std::string>& command : commands) {
      const RunResult run = RunQuavsongs(dir.Path(), command);
      EXPECT_EQ(run.status, 1) << command.front();
      EXPECT_EQ(run.out, "") << command.front();
      EXPECT_EQ(run.err, c.err) << command.front();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
    // A missing SONGS.DAT must not be created, not even by repair.
    EXPECT_EQ(std::filesystem::exists(dir / "SONGS.DAT"), c.present);
    if (c.present) {
      EXPECT_EQ(SongFileBytes(dir), c.bytes);
    }
  }
}

TEST(QuavsongsExportTest, AnOutputWhoseFolderIsMissingIsOneStandardLine) {
  struct Case {
    std::string output;
    std::string err;
  };
  const Case cases[] = {
      {"nodir/out.csv", "quavsongs: nodir/out.csv: No such file or directory\n"},
      {"nodir/deeper/out.jsonl", "quavsongs: nodir/deeper/out.jsonl: No such file or directory\n"},
      {"plain.txt/out.csv", "quavsongs: plain.txt/out.csv: Not a directory\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, {{'1', "One"}}));
    // Only the last case uses this: a plain file standing where the path needs a folder gives a
    // different system error.
    WriteFileBytes(dir / "plain.txt", "x");
    const RunResult run = RunQuavsongs(dir.Path(), {"export", "-o", c.output});
    EXPECT_EQ(run.status, 1) << c.output;
    EXPECT_EQ(run.out, "") << c.output;
    EXPECT_EQ(run.err, c.err);
    // Export does not make the missing folder itself.
    EXPECT_FALSE(std::filesystem::exists(dir / "nodir"));
  }
}

TEST(QuavsongsExportTest, FindsTheSongFileIgnoringCase) {
  TempDir dir;
  // Where file names are case-sensitive, opening SONGS.DAT by that exact name would miss this
  // file.
  WriteFileBytes(dir / "songs.dat", MakeSongFile(kMark, {{'4', "Lower"}}));
  const RunResult run = RunQuavsongs(dir.Path(), {"export", "--format", "jsonl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      "{\"number\":1,\"level\":4,\"title\":\"Lower\",\"clue\":\"clue\",\"lyrics\":\"lyrics\"}\n");
}

}  // namespace
}  // namespace quav::test
