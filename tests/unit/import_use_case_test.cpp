// The import use case's outcome as data, in-process on real files: problems
// with their line, field, plain message and code, nothing written when there
// are any, and the counts, the backup and the change's description when the
// songs go in.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/string_source.h"
#include "usecases/import_songs.h"

namespace quav {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in quav beside
// ImportProblem; in quav::test it would not be found. A problem without a field prints as field
// -1.
void PrintTo(const ImportProblem& problem, std::ostream* out) {
  *out << "{line " << problem.line << ", field "
       << (problem.field ? static_cast<int>(*problem.field) : -1) << ", \"" << problem.message
       << "\", code " << static_cast<int>(problem.code) << ", column \"" << problem.column << "\"}";
}

}  // namespace quav

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
// Two songs, which is where the songsBefore of 2 and the "2 songs ->" of the summaries below come
// from.
const std::vector<SongFixture> kOld = {{.title = "One"}, {.title = "Two"}};

class ImportUseCaseTest : public InTempDir {
 protected:
  // Runs one import of `input` into SONGS.DAT. The request comes by value, so a test can pass the
  // same one again, but locations, openInput and by are overwritten here and a test's own values
  // for them are lost. openInput refers to the local source, so it may be called only while this
  // function runs.
  ImportOutcome Import(const std::string& input, ImportRequest request = {}) {
    StringSource source(input);
    request.locations = {"SONGS.DAT", "songs.Tmp"};
    request.openInput = [&]() -> ByteSource& { return source; };
    request.by = "test import";
    return ImportSongsFrom(SystemFiles(), request);
  }
  // SONGS.DAT and nothing else beside it, as it was.
  void ExpectUntouched(const std::string& before) {
    // The bytes alone would not show a change that was begun and given up: that could leave
    // songs.Tmp or SONGS.BAK beside an unchanged file.
    EXPECT_EQ(ReadFileBytes("SONGS.DAT"), before);
    EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));
    EXPECT_FALSE(std::filesystem::exists("SONGS.BAK"));
  }
};

TEST_F(ImportUseCaseTest, ProblemsComeBackWithLineFieldAndCodeAndNothingIsWritten) {
  struct Case {
    std::string name;
    ExportFormat format;
    std::string input;
    std::vector<ImportProblem> problems;
  };
  const std::vector<Case> cases = {
      {"a bad level and a title too long",
       ExportFormat::kCsv,
       "level,title\n7,Fine\n1," + std::string(76, 'x') + "\n",
       {{2, SongField::kLevel,
         "level \"7\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus",
         ImportProblemCode::kField},
        {3, SongField::kTitle, "title is 76 characters, at most 75", ImportProblemCode::kField}}},
      // The messages carry no command-line advice: the code tells what fits.
      {"a character the code page lacks",
       ExportFormat::kCsv,
       "level,title\n1,\xE2\x82\xAC\n",
       {{2, SongField::kTitle, "title: character 1 \"\xE2\x82\xAC\" (U+20AC) has no CP437 form",
         ImportProblemCode::kNoCp437Form}}},
      {"bytes that are not UTF-8",
       ExportFormat::kCsv,
       "level,title,clue\n1,A,\xFF\n",
       {{2, SongField::kClue, "clue: invalid UTF-8 at character 1 (byte 0xFF)",
         ImportProblemCode::kNotUtf8}}},
      {"a column no song has",
       ExportFormat::kCsv,
       "level,title,genre\n1,A,rock\n",
       {{1, std::nullopt, "unknown column \"genre\"", ImportProblemCode::kUnknownColumn, "genre"}}},
      {"a key no song has",
       ExportFormat::kJsonl,
       "{\"level\":1,\"title\":\"A\",\"Genre\":2}\n",
       {{1, std::nullopt, "unknown key \"Genre\"", ImportProblemCode::kUnknownColumn, "Genre"}}},
      {"a duplicate column",
       ExportFormat::kCsv,
       "level,title,Title\n1,A,B\n",
       {{1, std::nullopt, "duplicate column \"Title\"", ImportProblemCode::kForm}}},
      {"a JSON text of the wrong type",
       ExportFormat::kJsonl,
       "{\"level\":1,\"title\":[1]}\n",
       {{1, SongField::kTitle, "title must be a string", ImportProblemCode::kField}}},
  };
  const std::string before = MakeSongFile(kMark, kOld);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, so that one which wrongly changed the file does not spoil the
    // next.
    WriteFileBytes("SONGS.DAT", before);
    ImportRequest request;
    request.format = c.format;
    const ImportOutcome outcome = Import(c.input, request);
    EXPECT_EQ(outcome.stop, ImportStop::kProblems);
    EXPECT_EQ(outcome.problems, c.problems);
    EXPECT_EQ(outcome.problemCount, static_cast<std::int64_t>(c.problems.size()));
    // The song file is looked at even when the input is refused, so the outcome still tells of its
    // two songs, while the summary stays empty because no change was made.
    EXPECT_TRUE(outcome.songFileFound);
    EXPECT_EQ(outcome.songsBefore, 2);
    EXPECT_EQ(outcome.change.summary, "");
    ExpectUntouched(before);
  }
}

TEST_F(ImportUseCaseTest, TheFirstProblemsAreKeptAndAllAreCounted) {
  const std::string before = MakeSongFile(kMark, kOld);
  WriteFileBytes("SONGS.DAT", before);
  std::string input = "level,title\n";
  for (int row = 0; row < 25; ++row) input += "9,Bad\n";
  const ImportOutcome outcome = Import(input);
  EXPECT_EQ(outcome.problemCount, 25);
  ASSERT_EQ(outcome.problems.size(), kImportProblemsKept);
  EXPECT_EQ(outcome.problems.front().line, 2);
  EXPECT_EQ(outcome.problems.back().line, 21);
  ExpectUntouched(before);
}

TEST_F(ImportUseCaseTest, AReplaceByNothingIsAProblemOfTheWholeInputUnlessAllowed) {
  const std::string before = MakeSongFile(kMark, kOld);
  WriteFileBytes("SONGS.DAT", before);
  ImportRequest request;
  request.replace = true;
  const ImportOutcome refused = Import("level,title\n", request);
  EXPECT_EQ(refused.stop, ImportStop::kProblems);
  EXPECT_EQ(refused.problems,
            (std::vector<ImportProblem>{{0, std::nullopt,
                                         "no songs to import, and a replace would leave "
                                         "SONGS.DAT with none",
                                         ImportProblemCode::kNoSongs}}));
  ExpectUntouched(before);

  // The request still has replace set, because the first call worked on its own copy.
  request.allowEmpty = true;
  request.keepBackup = false;
  const ImportOutcome emptied = Import("level,title\n", request);
  EXPECT_EQ(emptied.stop, ImportStop::kImported);
  EXPECT_EQ(emptied.songsNow, 0);
  EXPECT_EQ(emptied.replaced, 2);
  EXPECT_EQ(emptied.change.summary, "import --replace: 2 songs -> 0");
  // Only the old header record is left, byte for byte, so the mark outlives the songs.
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), before.substr(0, kSongRecordSize));
}

TEST_F(ImportUseCaseTest, AnAcceptedImportSaysWhatItDidAndHowTheChangeIsDescribed) {
  const std::string input = "level,title\n2,New A\n3,New B\n";
  struct Case {
    std::string name;
    bool replace;
    std::string summary;
    std::int64_t replaced, songsNow;
    bool backup;
  };
  // Both start from two songs and read two more. The append ends with 2 + 2 = 4 and replaces none;
  // the replace ends with the 2 new ones and counts the 2 old ones as replaced. Only the replace
  // reports a backup, though neither request sets keepBackup.
  const std::vector<Case> cases = {
      {"append", false, "import: 2 songs -> 4", 0, 4, false},
      {"replace", true, "import --replace: 2 songs -> 2", 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The four bytes of "tail" follow the last whole record. Songs appended after them would start
    // off a record boundary, so the append has to drop them just as the replace does:
    // droppedTailBytes is 4 in both cases.
    WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, kOld) + "tail");
    std::filesystem::remove("SONGS.BAK");
    ImportRequest request;
    request.replace = c.replace;
    const ImportOutcome outcome = Import(input, request);
    ASSERT_EQ(outcome.stop, ImportStop::kImported);
    EXPECT_EQ(outcome.problems, std::vector<ImportProblem>{});
    EXPECT_EQ(outcome.accepted, 2);
    EXPECT_EQ(outcome.replaced, c.replaced);
    EXPECT_EQ(outcome.songsNow, c.songsNow);
    EXPECT_EQ(outcome.droppedTailBytes, 4);
    EXPECT_EQ(outcome.change.by, "test import");
    EXPECT_EQ(outcome.change.summary, c.summary);
    EXPECT_EQ(outcome.backup.has_value(), c.backup);
    if (c.backup) {
      EXPECT_EQ(outcome.backup->path, "SONGS.BAK");
      EXPECT_EQ(outcome.backup->replaced, "SONGS.DAT");
    }
    // An append keeps the old songs in front of the new ones, a replace starts from none. The
    // input has no clue or lyrics column, so both texts are expected empty.
    std::vector<SongFixture> expected = c.replace ? std::vector<SongFixture>{} : kOld;
    expected.push_back({.level = '2', .title = "New A", .clue = "", .lyrics = ""});
    expected.push_back({.level = '3', .title = "New B", .clue = "", .lyrics = ""});
    EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, expected));
  }
}

TEST_F(ImportUseCaseTest, AFileThatCannotTakeSongsStopsBeforeTheInputIsOpened) {
  struct Case {
    std::string name;
    std::optional<std::string> file;  // none: no SONGS.DAT
    std::optional<std::int32_t> mark;
    ImportStop stop;
  };
  // The first case has a mark and is refused all the same: a mark does not make up for the missing
  // header of a file that exists.
  const std::vector<Case> cases = {
      {"no header record", std::string(10, 'x'), kMark, ImportStop::kNoHeader},
      {"no file and no mark", std::nullopt, std::nullopt, ImportStop::kNoSongFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("SONGS.DAT");
    if (c.file) WriteFileBytes("SONGS.DAT", *c.file);
    bool opened = false;
    // The request is filled in by hand because Import() would put its own openInput in place of
    // the one that records the call.
    ImportRequest request;
    request.locations = {"SONGS.DAT", "songs.Tmp"};
    request.headerMark = c.mark;
    StringSource source("level,title\n1,A\n");
    request.openInput = [&]() -> ByteSource& {
      opened = true;
      return source;
    };
    const ImportOutcome outcome = ImportSongsFrom(SystemFiles(), request);
    EXPECT_EQ(outcome.stop, c.stop);
    EXPECT_FALSE(opened);
    if (c.file) {
      EXPECT_EQ(outcome.sizeBytes, 10);
      EXPECT_EQ(ReadFileBytes("SONGS.DAT"), *c.file);
    } else {
      // The refusal must not leave a new, empty SONGS.DAT behind, which a later run would take for
      // a file without a header.
      EXPECT_FALSE(std::filesystem::exists("SONGS.DAT"));
    }
  }
}

TEST_F(ImportUseCaseTest, AFileChangedSinceItWasReadIsRefusedUnderTheLock) {
  const std::string before = MakeSongFile(kMark, kOld);
  WriteFileBytes("SONGS.DAT", before);
  ImportRequest request;
  request.replace = true;
  // One more than the tag of the file as it stands can never match it, so the import sees what it
  // would see had the file changed after the caller read it.
  request.expectedFileTag = ReadSongFile(SystemFiles(), "SONGS.DAT").fileTag + 1;
  const ImportOutcome outcome = Import("level,title\n1,A\n", request);
  EXPECT_EQ(outcome.stop, ImportStop::kFileChanged);
  ExpectUntouched(before);
}

TEST_F(ImportUseCaseTest, ANewFileIsMadeWithTheMarksHeader) {
  ImportRequest request;
  // No SONGS.DAT is written in this test, so the header can come only from the mark; the summary
  // therefore counts from 0 songs, and the finished file is that header followed by the one song.
  request.headerMark = kMark;
  const ImportOutcome outcome = Import("level,title\n4,First\n", request);
  ASSERT_EQ(outcome.stop, ImportStop::kImported);
  EXPECT_FALSE(outcome.songFileFound);
  EXPECT_EQ(outcome.change.summary, "import: 0 songs -> 1");
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"),
            MakeSongFile(kMark, {{.level = '4', .title = "First", .clue = "", .lyrics = ""}}));
}

}  // namespace
}  // namespace quav::test
