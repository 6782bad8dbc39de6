// LibreOffice Calc, run headless, between an export and an import: opened
// with the import setting the manual page gives (title, clue and lyrics as
// Text) and saved as CSV UTF-8, the songs come back byte for byte, through a
// spreadsheet file and with semicolons or Windows-1252 too; opened with
// Calc's defaults they do not, which is why the page warns. An .xlsx given
// by mistake is one line saying so.
//
// Calc is the Debian package libreoffice-calc-nogui, which `bash
// tools/install-deps.sh test` installs; without it these tests fail and say so.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/system_command.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;

// The import filter of the manual page: comma, double quote, UTF-8, from
// line 1, then column/format pairs (1 Standard, 2 Text).
const char kTextColumns[] = "CSV:44,34,76,1,1/1/2/1/3/2/4/2/5/2";
// Calc's CSV export: the delimiter, double quote, the character set (76
// UTF-8, 1 Windows-1252), from line 1.
std::string CsvOut(int delimiter, int charset) {
  return "csv:Text - txt - csv (StarCalc):" + std::to_string(delimiter) + ",34," +
         std::to_string(charset) + ",1";
}

// Songs a spreadsheet takes for numbers, dates and formulas, and texts with
// the CSV specials and blanks at the ends.
std::string Songs() {
  return MakeSongFile(kMark, {{'1', "1999", "007", "3/4"},
                              {'2', "-5", "=1+1", "1.0"},
                              {'3', " lead", "trail ", "a, b; c"},
                              {'4', "say \"hi\"", "Caf\x82 \x01", "x\x0d\x0ay"},
                              {'5', "TRUE", "1e5", ""}});
}

class SpreadsheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FindTool("soffice").has_value())
        << "LibreOffice is not installed; bash tools/install-deps.sh test installs it";
    std::filesystem::create_directory(home_.Path() / "home");
    WriteFileBytes(dir_ / "SONGS.DAT", original_);
  }

  // Calc converts `file` in the song directory into `outDir` (made there).
  void Convert(const std::string& file, const std::string& to, const std::string& outDir,
               const std::vector<std::string>& filter = {}) {
    std::vector<std::string> argv = {"soffice", "--headless"};
    argv.insert(argv.end(), filter.begin(), filter.end());
    argv.insert(argv.end(),
                {"--convert-to", to, "--outdir", (dir_ / outDir).string(), (dir_ / file).string()});
    const CommandResult run =
        RunCommand(argv, {{"HOME", (home_.Path() / "home").string()}, {"LC_ALL", "C.UTF-8"}},
                   std::chrono::seconds(120));
    ASSERT_EQ(run.status, 0) << run.err;
  }

  RunResult Run(std::vector<std::string> args) { return RunQuavsongs(dir_.Path(), args); }

  TempDir dir_;
  TempDir home_;  // Calc's profile, outside the song directory
  std::string original_ = Songs();
};

TEST_F(SpreadsheetTest, OpenedWithTextColumnsTheSongsComeBackByteForByte) {
  ASSERT_EQ(Run({"export", "-o", "songs.csv"}).status, 0);
  Convert("songs.csv", CsvOut(44, 76), "calc", {"--infilter=" + std::string(kTextColumns)});
  const RunResult run = Run({"import", "--replace", "--no-backup", "calc/songs.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SongFileBytes(dir_) == original_);
}

// Saved as a spreadsheet and then as CSV: semicolons need --delimiter, an
// .ods given as it is is named.
TEST_F(SpreadsheetTest, ThroughASpreadsheetFileAndSemicolons) {
  ASSERT_EQ(Run({"export", "-o", "songs.csv"}).status, 0);
  Convert("songs.csv", "ods", "sheet", {"--infilter=" + std::string(kTextColumns)});
  const RunResult ods = Run({"import", "--replace", "sheet/songs.ods"});
  EXPECT_EQ(ods.status, 1);
  EXPECT_EQ(ods.err.substr(0, ods.err.find(';')),
            "quavsongs: sheet/songs.ods:1: the file is a ZIP archive, such as a spreadsheet saved "
            "as .xlsx or .ods, not text");
  Convert("sheet/songs.ods", CsvOut(59, 76), "semicolons");
  const RunResult wrong = Run({"import", "--replace", "semicolons/songs.csv"});
  EXPECT_EQ(wrong.err,
            "quavsongs: semicolons/songs.csv:1: the header row is split by ';', not ','; give "
            "--delimiter ';'\nquavsongs: nothing changed; SONGS.DAT holds 5 songs\n");
  const RunResult run =
      Run({"import", "--replace", "--no-backup", "--delimiter", ";", "semicolons/songs.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(SongFileBytes(dir_) == original_);
}

TEST_F(SpreadsheetTest, Windows1252NeedsItsEncoding) {
  // Only characters Windows-1252 has.
  original_ = MakeSongFile(kMark, {{'1', "Caf\x82", "na\x8bve", "\x9c 5"}});
  WriteFileBytes(dir_ / "SONGS.DAT", original_);
  ASSERT_EQ(Run({"export", "-o", "songs.csv"}).status, 0);
  Convert("songs.csv", CsvOut(44, 1), "latin", {"--infilter=" + std::string(kTextColumns)});
  const RunResult wrong = Run({"import", "--replace", "latin/songs.csv"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("invalid UTF-8 at character 4 (byte 0xE9)"), std::string::npos)
      << wrong.err;
  const RunResult run =
      Run({"import", "--replace", "--no-backup", "--encoding", "windows-1252", "latin/songs.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(SongFileBytes(dir_) == original_);
}

// What the warning is about: with Calc's defaults, 007 is 7 and =1+1 is 2,
// and the import cannot tell.
TEST_F(SpreadsheetTest, DefaultSettingsChangeTextThatLooksLikeANumber) {
  ASSERT_EQ(Run({"export", "-o", "songs.csv"}).status, 0);
  Convert("songs.csv", CsvOut(44, 76), "defaults", {"--infilter=CSV:44,34,76,1"});
  const std::string saved = ReadFileBytes(dir_ / "defaults" / "songs.csv");
  EXPECT_NE(saved.find("1,1,1999,7,"), std::string::npos) << saved;
  EXPECT_NE(saved.find(",2,1\n"), std::string::npos) << saved;  // =1+1 and 1.0
  ASSERT_EQ(Run({"import", "--replace", "--no-backup", "defaults/songs.csv"}).status, 0);
  EXPECT_FALSE(SongFileBytes(dir_) == original_);
}

}  // namespace
}  // namespace quav::test
