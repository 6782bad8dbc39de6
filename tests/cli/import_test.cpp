// import through the real program: rejected inputs leave SONGS.DAT
// byte-identical with the line named; accepted ones append or replace,
// keeping the header byte for byte; a missing file needs the mark.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "songfile/song_record.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;

std::string ExistingFile() { return MakeSongFile(kMark, {{'1', "Old One"}, {'2', "Old Two"}}); }

// Every name in `dir`: nothing but what the test put there may remain.
std::set<std::string> Entries(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct RejectCase {
  const char* name;
  std::string file;  // the input's name, which also picks the format
  std::string input;
  std::vector<std::string> options;
  std::string err;  // every line, exactly
};
void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

class ImportRejectTest : public ::testing::TestWithParam<RejectCase> {};

TEST_P(ImportRejectTest, NamesTheLineAndChangesNothing) {
  const RejectCase& c = GetParam();
  TempDir dir;
  const std::string before = ExistingFile();
  WriteFileBytes(dir / "SONGS.DAT", before);
  WriteFileBytes(dir / c.file, c.input);
  std::vector<std::string> args = {"import"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  args.push_back(c.file);
  const RunResult run = RunQuavsongs(dir.Path(), args);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, c.err);
  EXPECT_TRUE(SongFileBytes(dir) == before);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"SONGS.DAT", c.file}));
}

const std::string k76(76, 'x');
const std::string k161(161, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, ImportRejectTest,
    ::testing::Values(
        RejectCase{"BadLevel",
                   "s.csv",
                   "title,level\nGood,1\nBad,7\n",
                   {},
                   "quavsongs: s.csv:3: level \"7\" is not 1 to 5\n"},
        RejectCase{"BadLevelName",
                   "s.csv",
                   "title,level\nBad,Master\n",
                   {},
                   "quavsongs: s.csv:2: level \"Master\" is not 1 to 5\n"},
        RejectCase{"Title76",
                   "s.csv",
                   "title,level\n" + k76 + ",1\n",
                   {},
                   "quavsongs: s.csv:2: title is 76 characters, at most 75\n"},
        RejectCase{"Clue161",
                   "s.csv",
                   "title,level,clue\nT,1," + k161 + "\n",
                   {},
                   "quavsongs: s.csv:2: clue is 161 characters, at most 160\n"},
        RejectCase{"Lyrics161",
                   "s.jsonl",
                   "{\"title\":\"T\",\"level\":1,\"lyrics\":\"" + k161 + "\"}\n",
                   {},
                   "quavsongs: s.jsonl:1: lyrics is 161 characters, at most 160\n"},
        RejectCase{"NoCp437Form",
                   "s.csv",
                   "title,level\nA,1\nEuro \xe2\x82\xac,1\n",
                   {},
                   "quavsongs: s.csv:3: title: character U+20AC has no CP437 form\n"},
        // --lossy stores '?' for such a character but never mends bad bytes.
        RejectCase{"InvalidUtf8EvenLossy",
                   "s.csv",
                   "title,level\nBad \xff,1\n",
                   {"--lossy"},
                   "quavsongs: s.csv:2: title: invalid UTF-8\n"},
        RejectCase{"UnterminatedQuote",
                   "s.csv",
                   "title,level\nA,1\n\"open,1\n",
                   {},
                   "quavsongs: s.csv:3: unterminated quoted field\n"},
        RejectCase{"QuoteInsideField",
                   "s.csv",
                   "title,level\nA\"b,1\n",
                   {},
                   "quavsongs: s.csv:2: quote inside an unquoted field\n"},
        RejectCase{"TooFewFields",
                   "s.csv",
                   "title,level\nA\n",
                   {},
                   "quavsongs: s.csv:2: too few fields (1, expected 2)\n"},
        RejectCase{"TooManyFields",
                   "s.csv",
                   "title,level\nA,1,2\n",
                   {},
                   "quavsongs: s.csv:2: too many fields (3, expected 2)\n"},
        RejectCase{"UnknownColumn",
                   "s.csv",
                   "title,level,genre\nA,1,x\n",
                   {},
                   "quavsongs: s.csv:1: unknown column \"genre\"\n"},
        RejectCase{"MissingColumn",
                   "s.csv",
                   "level\n1\n",
                   {},
                   "quavsongs: s.csv:1: missing column \"title\"\n"},
        RejectCase{"MalformedJson",
                   "s.jsonl",
                   "{\"title\":\"A\",\"level\":1}\n{\"title\":\"B\",}\n",
                   {},
                   "quavsongs: s.jsonl:2: malformed JSON at column 14: expected a key in "
                   "quotes, found '}'\n"},
        RejectCase{"UnknownJsonKey",
                   "s.jsonl",
                   "{\"title\":\"A\",\"level\":1,\"genre\":1}\n",
                   {},
                   "quavsongs: s.jsonl:1: unknown key \"genre\"\n"},
        // --format wins over the name's extension.
        RejectCase{"FormatOption",
                   "s.csv",
                   "title,level\nA,1\n",
                   {"--format", "jsonl"},
                   "quavsongs: s.csv:1: malformed JSON at column 1: expected '{', found 't'\n"
                   "quavsongs: s.csv:2: malformed JSON at column 1: expected '{', found 'A'\n"},
        // Several problems in one row, each with its field; a message shows
        // outside text only made safe.
        RejectCase{"SeveralInOneRow",
                   "s.csv",
                   "title,level\n" + k76 + ",\x1b[2J\n",
                   {},
                   "quavsongs: s.csv:2: level \"\\x1b[2J\" is not 1 to 5\n"
                   "quavsongs: s.csv:2: title is 76 characters, at most 75\n"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(QuavsongsImportTest, MoreThanTwentyProblemsEndWithTheirCount) {
  TempDir dir;
  const std::string before = ExistingFile();
  WriteFileBytes(dir / "SONGS.DAT", before);
  std::string input = "title,level\n";
  std::string expected;
  for (int row = 0; row < 25; ++row) {
    input += "Song " + std::to_string(row) + ",9\n";
    if (row < 20) {
      expected +=
          "quavsongs: many.csv:" + std::to_string(row + 2) + ": level \"9\" is not 1 to 5\n";
    }
  }
  input += "Fine,1\n";
  expected += "quavsongs: 5 more problems\n";
  WriteFileBytes(dir / "many.csv", input);
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "many.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, expected);
  EXPECT_TRUE(SongFileBytes(dir) == before);
}

TEST(QuavsongsImportTest, TooManySongsNamesTheFirstThatDoesNotFit) {
  TempDir dir;
  const std::string before = GenerateSongFile(kMaxSongs - 1, kMark);
  WriteFileBytes(dir / "SONGS.DAT", before);
  WriteFileBytes(dir / "two.csv", "title,level\nFits,1\nOne Too Many,2\n");
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "two.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "quavsongs: two.csv:3: more songs than SONGS.DAT can hold (32767 in all, 32766 there "
            "already)\n");
  EXPECT_TRUE(SongFileBytes(dir) == before);

  // With --replace the old songs make no room count; the one that fits does.
  WriteFileBytes(dir / "one.csv", "title,level\nFits,1\n");
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "one.csv"}).out,
            "imported 1 song; SONGS.DAT now holds 32767 songs\n");
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "--replace", "two.csv"}).out,
            "imported 2 songs; SONGS.DAT now holds 2 songs\n");
}

TEST(QuavsongsImportTest, AppendsAfterTheExistingSongsKeepingTheHeader) {
  TempDir dir;
  // A header with a title: kept byte for byte, as delete keeps it.
  std::string before = ExistingFile();
  before[162] = 3;
  WriteFileBytes(dir / "SONGS.DAT", before);
  WriteFileBytes(dir / "new.csv",
                 "\xef\xbb\xbflyrics,Level,TITLE,number\r\n"
                 "\"la, la\",expert,New One,99\r\n"
                 "\"two\r\nlines\",Bonus,\"New \"\"Two\"\"\",\r\n");
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "new.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "imported 2 songs; SONGS.DAT now holds 4 songs\n");
  std::string expected = MakeSongFile(kMark, {{'1', "Old One"},
                                              {'2', "Old Two"},
                                              {'4', "New One", "", "la, la"},
                                              {'5', "New \"Two\"", "", "two\r\nlines"}});
  expected[162] = 3;
  EXPECT_TRUE(SongFileBytes(dir) == expected);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"SONGS.DAT", "new.csv"}));
}

TEST(QuavsongsImportTest, ReplaceKeepsOnlyTheHeader) {
  TempDir dir;
  std::string before = ExistingFile();
  before[0] = 'Q';  // whatever the header holds stays
  before[399] = 0x11;
  WriteFileBytes(dir / "SONGS.DAT", before);
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "--replace", "--format", "jsonl", "-"},
                                     "{\"level\":\"3\",\"title\":\"Only\",\"clue\":\"c\"}\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "imported 1 song; SONGS.DAT now holds 1 song\n");
  EXPECT_TRUE(SongFileBytes(dir) ==
              before.substr(0, kSongRecordSize) +
                  MakeSongFile(kMark, {{'3', "Only", "c", ""}}).substr(kSongRecordSize));
}

TEST(QuavsongsImportTest, MissingFileNeedsTheMark) {
  const std::string input = "title,level\nFirst,1\n";
  const std::string expected = MakeSongFile(70000, {{'1', "First", "", ""}});
  {
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    const RunResult run = RunQuavsongs(dir.Path(), {"import", "in.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "quavsongs: SONGS.DAT: No such file or directory; --mark or --config gives the "
              "header for a new one\n");
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"in.csv"}));
  }
  {
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    const RunResult run = RunQuavsongs(dir.Path(), {"import", "--mark", "70000", "in.csv"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "imported 1 song; SONGS.DAT now holds 1 song\n");
    EXPECT_TRUE(SongFileBytes(dir) == expected);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"SONGS.DAT", "in.csv"}));
  }
  {
    // The configuration file is found ignoring case and read as quavedit
    // reads it: comments, blanks around "=", a "$" hexadecimal mark.
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    WriteFileBytes(dir / "quav.cfg", "; the game\n  headermark =  $11170\nPrinter = lp\n");
    const RunResult run = RunQuavsongs(dir.Path(), {"import", "--config", "QUAV.CFG", "in.csv"});
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(SongFileBytes(dir) == expected);
  }
  {
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    WriteFileBytes(dir / "BAD.CFG", "HeaderMark = twelve\n");
    const RunResult bad = RunQuavsongs(dir.Path(), {"import", "--config", "BAD.CFG", "in.csv"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "quavsongs: config file BAD.CFG: line 1: HeaderMark \"twelve\" is not an integer\n");
    const RunResult none = RunQuavsongs(dir.Path(), {"import", "--config", "NONE.CFG", "in.csv"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "quavsongs: config file NONE.CFG not found\n");
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"BAD.CFG", "in.csv"}));
  }
}

TEST(QuavsongsImportTest, EmptyInputAppendsNothingAndReplaceEmptiesTheFile) {
  TempDir dir;
  const std::string before = ExistingFile();
  WriteFileBytes(dir / "SONGS.DAT", before);
  WriteFileBytes(dir / "empty.csv", "title,level\n");
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "empty.csv"}).out,
            "imported 0 songs; SONGS.DAT now holds 2 songs\n");
  EXPECT_TRUE(SongFileBytes(dir) == before);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "--replace", "empty.csv"}).out,
            "imported 0 songs; SONGS.DAT now holds 0 songs\n");
  EXPECT_TRUE(SongFileBytes(dir) == before.substr(0, kSongRecordSize));
}

TEST(QuavsongsImportTest, PartialRecordAtTheEndIsDroppedWithAWarning) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", ExistingFile() + std::string(100, '\x07'));
  WriteFileBytes(dir / "bad.csv", "title,level\nA,0\n");
  const RunResult rejected = RunQuavsongs(dir.Path(), {"import", "bad.csv"});
  EXPECT_EQ(rejected.err, "quavsongs: bad.csv:2: level \"0\" is not 1 to 5\n");
  EXPECT_EQ(SongFileBytes(dir).size(), 3 * kSongRecordSize + 100);
  WriteFileBytes(dir / "new.csv", "title,level\nNew,3\n");
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "new.csv"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "quavsongs: warning: the partial record of 100 bytes at the end of SONGS.DAT was "
            "dropped\n");
  EXPECT_TRUE(SongFileBytes(dir) ==
              MakeSongFile(kMark, {{'1', "Old One"}, {'2', "Old Two"}, {'3', "New", "", ""}}));
}

TEST(QuavsongsImportTest, UnreadableInputIsOneLine) {
  TempDir dir;
  const std::string before = ExistingFile();
  WriteFileBytes(dir / "SONGS.DAT", before);
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "absent.csv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quavsongs: absent.csv: No such file or directory\n");
  EXPECT_TRUE(SongFileBytes(dir) == before);
}

}  // namespace
}  // namespace quav::test
