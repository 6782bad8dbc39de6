// import through the real program: rejected inputs leave SONGS.DAT
// byte-identical with the line named; accepted ones append or replace,
// keeping the header byte for byte; a missing file needs the mark.

#include <gtest/gtest.h>

#include <filesystem>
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

// Runs the real quavsongs binary in a fresh temporary directory, then compares exit status, output
// text, the bytes of SONGS.DAT and, in many tests, the set of names left in the directory.
// Expected song files are built with MakeSongFile and compared whole, so a changed header, a
// shifted record or a stray byte fails the test. ImportIn sets up and runs one import for the
// table-driven tests; the others lay out files themselves and often run several imports in turn,
// where each step relies on the state the last one left. Messages are matched exactly, so
// rewording one in the program means changing it here too.
constexpr std::int32_t kMark = 4242;

// Two songs, so the file is one header record followed by two song records. The count of 2 is
// repeated in kUnchanged and in several expected messages, so adding a song here means changing
// those as well.
std::string ExistingFile() { return MakeSongFile(kMark, {{'1', "Old One"}, {'2', "Old Two"}}); }

// The line every rejection ends with, for ExistingFile.
const char kUnchanged[] = "quavsongs: nothing changed; SONGS.DAT holds 2 songs\n";
// Standard output ends with this line after a replace that kept a backup; appends and runs with
// --no-backup do not print it. It fits only when SONGS.DAT is a plain file, since through a link
// the paths in the message differ.
const char kBackupLine[] =
    "the old file is kept as SONGS.BAK; to go back: mv SONGS.BAK SONGS.DAT\n";

// quavsongs import with `options` of `input`, saved as `file` (its name picks
// the format), in a directory that holds `songFile` as SONGS.DAT.
RunResult ImportIn(const TempDir& dir, const std::string& songFile, const std::string& file,
                   const std::string& input, const std::vector<std::string>& options) {
  // Both files must exist before the run: SONGS.DAT so that the import has a header to keep, the
  // input so that the name given as the last argument can be opened.
  WriteFileBytes(dir / "SONGS.DAT", songFile);
  WriteFileBytes(dir / file, input);
  // The arguments end up as import, then the options, then the file. An option that takes a value,
  // such as --delimiter, must therefore carry that value in `options`, or it would swallow the
  // file name.
  std::vector<std::string> args = {"import"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back(file);
  // The program runs with the temporary directory as its working directory, so the bare names
  // SONGS.DAT and `file` resolve there, and messages show them without a path.
  return RunQuavsongs(dir.Path(), args);
}

// One row of the rejection table. Its name becomes part of the GoogleTest test name, so it must be
// unique in the table and hold only letters, digits and underscores.
struct RejectCase {
  const char* name;
  std::string file;  // the input's name, which also picks the format
  // A std::string and not a char pointer, because some inputs hold zero bytes; those rows pass an
  // explicit length, without which the text would stop at the first zero.
  std::string input;
  std::vector<std::string> options;
  // Leaves out the closing kUnchanged line, which the test itself appends.
  std::string err;  // every line, exactly
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// RejectCase. Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

// Holds no state of its own: each case gets its data from GetParam and makes its own TempDir in
// the test body.
class ImportRejectTest : public ::testing::TestWithParam<RejectCase> {};

// Checks one row of the table. Standard output must be empty, since the success line would claim
// an import that did not happen.
TEST_P(ImportRejectTest, NamesTheLineAndChangesNothing) {
  const RejectCase& c = GetParam();
  TempDir dir;
  const std::string before = ExistingFile();
  const RunResult run = ImportIn(dir, before, c.file, c.input, c.options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, c.err + kUnchanged);
  // EXPECT_TRUE around == instead of EXPECT_EQ keeps a failure from printing whole binary song
  // files; the same form is used for file bytes throughout.
  EXPECT_TRUE(SongFileBytes(dir) == before);
  // The exact set of names proves that a rejected run leaves no temporary file, no SONGS.BAK and
  // no SONGS.HIS behind.
  EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"SONGS.DAT", c.file}));
}

// Each is one character over a limit: titles hold at most 75 characters, clues and lyrics at most
// 160.
const std::string k76(76, 'x');
const std::string k161(161, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, ImportRejectTest,
    ::testing::Values(
        RejectCase{"BadLevel",
                   "s.csv",
                   "title,level\nGood,1\nBad,7\n",
                   {},
                   "quavsongs: s.csv:3: level \"7\" is not 1 to 5, Beginner, Intermediate, "
                   "Advanced, Expert or Bonus\n"},
        RejectCase{"BadLevelName",
                   "s.csv",
                   "title,level\nBad,Master\n",
                   {},
                   "quavsongs: s.csv:2: level \"Master\" is not 1 to 5, Beginner, Intermediate, "
                   "Advanced, Expert or Bonus\n"},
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
                   "quavsongs: s.csv:3: title: character 6 \"\xe2\x82\xac\" (U+20AC) has no CP437 "
                   "form (--lossy stores a plain look-alike, or ?)\n"},
        // --lossy stores '?' for such a character but never mends bad bytes.
        RejectCase{"InvalidUtf8EvenLossy",
                   "s.csv",
                   "title,level\nBad \xff,1\n",
                   {"--lossy"},
                   "quavsongs: s.csv:2: title: invalid UTF-8 at character 5 (byte 0xFF); save the "
                   "file as UTF-8, or name its encoding with --encoding\n"},
        // Nothing was stored, so no count of look-alikes.
        RejectCase{"LossyButRejected",
                   "s.csv",
                   "title,level\nDon\xe2\x80\x99t,1\nB,9\n",
                   {"--lossy"},
                   "quavsongs: s.csv:3: level \"9\" is not 1 to 5, Beginner, Intermediate, "
                   "Advanced, Expert or Bonus\n"},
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
                   "quavsongs: s.csv:1: unknown column \"genre\" (--ignore-column \"genre\" skips "
                   "it)\n"},
        // A column --ignore-column does not name still rejects the file.
        RejectCase{"UnknownColumnBesideAnIgnoredOne",
                   "s.csv",
                   "title,level,notes,genre\nA,1,n,g\n",
                   {"--ignore-column", "notes"},
                   "quavsongs: s.csv:1: unknown column \"genre\" (--ignore-column \"genre\" skips "
                   "it)\n"},
        RejectCase{"IgnoredTitleIsMissing",
                   "s.csv",
                   "title,level\nA,1\n",
                   {"--ignore-column", "Title"},
                   "quavsongs: s.csv:1: missing column \"title\"\n"},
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
                   "quavsongs: s.jsonl:1: unknown key \"genre\" (--ignore-column \"genre\" skips "
                   "it)\n"},
        // A JSON key is named exactly, as JSON names it.
        RejectCase{"UnknownJsonKeyInOtherCase",
                   "s.jsonl",
                   "{\"title\":\"A\",\"level\":1,\"genre\":1}\n{\"title\":\"B\",\"level\":1,"
                   "\"Genre\":1}\n",
                   {"--ignore-column", "genre"},
                   "quavsongs: s.jsonl:2: unknown key \"Genre\" (--ignore-column \"Genre\" skips "
                   "it)\n"},
        // --format wins over the name's extension.
        RejectCase{"FormatOption",
                   "s.csv",
                   "title,level\nA,1\n",
                   {"--format", "jsonl"},
                   "quavsongs: s.csv:1: malformed JSON at column 1: expected '{', found 't'\n"
                   "quavsongs: s.csv:2: malformed JSON at column 1: expected '{', found 'A'\n"},
        // What a spreadsheet saves: split by semicolons (quoted or not), in
        // UTF-16, or not text at all.
        RejectCase{"SemicolonsWithoutTheOption",
                   "s.csv",
                   "\"title\";\"level\"\n\"A\";1\n",
                   {},
                   "quavsongs: s.csv:1: the header row is split by ';', not ','; give --delimiter "
                   "';'\n"},
        RejectCase{"TabsWithoutTheOption",
                   "s.tsv",
                   "title\tlevel\nA\t1\n",
                   {},
                   "quavsongs: s.tsv:1: the header row is split by tabs, not ','; give --delimiter "
                   "tab\n"},
        RejectCase{
            "Utf16",
            "s.csv",
            std::string("\xff\xfet\0i\0t\0l\0e\0", 12),
            {},
            "quavsongs: s.csv:1: the file is UTF-16 text (it starts with a UTF-16 byte order "
            "mark), not UTF-8; save it as CSV UTF-8 (LibreOffice Calc: File, Save As, file "
            "type Text CSV, character set Unicode (UTF-8); Excel: File, Save As, CSV UTF-8 "
            "(Comma delimited))\n"},
        RejectCase{
            "SpreadsheetFile",
            "s.xlsx",
            std::string("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0", 14),
            {},
            "quavsongs: s.xlsx:1: the file is a ZIP archive, such as a spreadsheet saved as "
            ".xlsx or .ods, not text; save it as CSV UTF-8 (LibreOffice Calc: File, Save As, "
            "file type Text CSV, character set Unicode (UTF-8); Excel: File, Save As, CSV "
            "UTF-8 (Comma delimited))\n"},
        // Windows-1252 read as UTF-8: the byte and where, and what to do.
        RejectCase{"Windows1252WithoutTheOption",
                   "s.csv",
                   "title,level\nDon\x92t,1\n",
                   {},
                   "quavsongs: s.csv:2: title: invalid UTF-8 at character 4 (byte 0x92); save the "
                   "file as UTF-8, or name its encoding with --encoding\n"},
        // Several problems in one row, each with its field; a message shows
        // outside text only made safe.
        RejectCase{"SeveralInOneRow",
                   "s.csv",
                   "title,level\n" + k76 + ",\x1b[2J\n",
                   {},
                   "quavsongs: s.csv:2: level \"\\x1b[2J\" is not 1 to 5, Beginner, Intermediate, "
                   "Advanced, Expert or Bonus\n"
                   "quavsongs: s.csv:2: title is 76 characters, at most 75\n"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// What other tools write: another delimiter, another character set, JSON
// Lines under a .json name or one JSON array, typographic marks stored as
// their look-alikes with --lossy.
TEST(QuavsongsImportTest, ReadsWhatOtherToolsWrite) {
  // Each row is imported into a file without songs. JSON values are taken loosely: level 1.0 or
  // "2" is a level, the number 2 is a title, a null clue is an empty one, and a "number" key is
  // accepted but not stored.
  struct Case {
    const char* name;
    std::string file;
    std::string input;
    std::vector<std::string> options;
    // The records expected, as level digit, title, clue and lyrics, in code page 437 bytes
    // whatever the input's encoding. An e with acute accent is thus 0x82, whether it came as 0xE9
    // in windows-1252 or latin-1, as 0xC3 0xA9 in UTF-8, or as 0x82 already.
    std::vector<SongFixture> songs;
    // Empty unless --lossy replaced something. It counts characters replaced, not characters
    // written: the ellipsis becomes three dots but counts once. In "look-alikes" the apostrophe,
    // the dash, two quotation marks and the ellipsis make 5, and the euro sign, stored as "?",
    // makes the sixth. Characters that code page 437 has are not counted.
    std::string err = {};
  } cases[] = {
      {"semicolons",
       "s.csv",
       "\"title\";\"level\";clue\r\n\"a; b\";1;x, y\r\n",
       {"--delimiter", ";"},
       {{'1', "a; b", "x, y", ""}}},
      {"tabs", "s.tsv", "title\tlevel\nA\t2\n", {"--delimiter", "tab"}, {{'2', "A", "", ""}}},
      {"windows-1252",
       "s.csv",
       "title,level\nCaf\xe9 \x93Hi\x94,1\n",
       {"--encoding", "windows-1252", "--lossy"},
       {{'1', "Caf\x82 \"Hi\"", "", ""}},
       "quavsongs: 2 characters code page 437 lacks stored as look-alikes\n"},
      {"latin-1",
       "s.csv",
       "title,level\nCaf\xe9,1\n",
       {"--encoding", "latin-1"},
       {{'1', "Caf\x82", "", ""}}},
      {"cp437",
       "s.csv",
       "title,level\nCaf\x82 \xb0,1\n",
       {"--encoding", "cp437"},
       {{'1', "Caf\x82 \xb0", "", ""}}},
      {"lines named .json",
       "s.json",
       "{\"title\":\"A\",\"level\":1.0}\n{\"title\":2,\"level\":\"2\"}\n",
       {},
       {{'1', "A", "", ""}, {'2', "2", "", ""}}},
      {"an array",
       "s.json",
       "[{\"title\":\"A\",\"level\":1,\"clue\":null,\"number\":\"x\"}]",
       {},
       {{'1', "A", "", ""}}},
      {"look-alikes",
       "s.csv",
       "title,level,clue\n\"Don\xe2\x80\x99t Stop \xe2\x80\x94 "
       "\xe2\x80\x9cLive\xe2\x80\x9d\xe2\x80\xa6\",1,5 \xe2\x82\xac\n",
       {"--lossy"},
       {{'1', "Don't Stop - \"Live\"...", "5 ?", ""}},
       "quavsongs: 6 characters code page 437 lacks stored: 5 as look-alikes, 1 as \"?\"\n"},
      // Counted over every row and field, once for the whole input.
      {"look-alikes in rows",
       "s.jsonl",
       "{\"title\":\"\xe2\x80\x9c"
       "A\xe2\x80\x9d\",\"level\":1,\"lyrics\":\"\xe2\x80\x99\"}\n"
       "{\"title\":\"B\xe2\x80\xa6\",\"level\":2,\"clue\":\"\xe2\x80\x93\"}\n",
       {"--lossy"},
       {{'1', "\"A\"", "", "'"}, {'2', "B...", "-", ""}},
       "quavsongs: 5 characters code page 437 lacks stored as look-alikes\n"},
      {"one look-alike",
       "s.csv",
       "title,level\nDon\xe2\x80\x99t,1\n",
       {"--lossy"},
       {{'1', "Don't", "", ""}},
       "quavsongs: 1 character code page 437 lacks stored as a look-alike\n"},
      {"lossy with nothing to replace",
       "s.csv",
       "title,level\nCaf\xc3\xa9,1\n",
       {"--lossy"},
       {{'1', "Caf\x82", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Starting from a file with a header and no songs makes the result exactly the header plus the
    // imported records, so it can be compared with MakeSongFile directly.
    const RunResult run = ImportIn(dir, MakeSongFile(kMark, {}), c.file, c.input, c.options);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 0);
    // The same kMark in both calls means that this comparison also checks that the header came
    // through the import unchanged.
    EXPECT_TRUE(SongFileBytes(dir) == MakeSongFile(kMark, c.songs));
  }
}

// Column names given to --ignore-column match a CSV header ignoring case, so GENRE skips genre.
// JSON keys must match exactly, which the UnknownJsonKeyInOtherCase row of the rejection table
// covers. Naming a column that the input lacks is accepted without a message.
TEST(QuavsongsImportTest, IgnoreColumnSkipsTheColumnsAndKeysItNames) {
  // Skipped values still have to be parsed to find where they end: one row hides a comma, doubled
  // quotes and a line break inside a quoted field, another an object nested in an array. If the
  // skipping stopped too early, the level after it would be misread.
  struct Case {
    const char* name;
    std::string file;
    std::string input;
    std::vector<std::string> options;
    std::vector<SongFixture> songs;
  } cases[] = {
      {"two columns, in any case",
       "s.csv",
       "title,level,Notes,genre\nA,1,n,g\nB,2,,\n",
       {"--ignore-column", "notes", "--ignore-column", "GENRE"},
       {{'1', "A", "", ""}, {'2', "B", "", ""}}},
      {"between the song's, quoted",
       "s.csv",
       "title,notes,level\nA,\"x, \"\"y\"\"\n z\",2\n",
       {"--ignore-column", "notes"},
       {{'2', "A", "", ""}}},
      // Not read at all: a value over the clue's capacity is no problem.
      {"a song's own column",
       "s.csv",
       "title,level,clue\nA,1," + std::string(200, 'c') + "\n",
       {"--ignore-column", "clue"},
       {{'1', "A", "", ""}}},
      {"keys of any value",
       "s.jsonl",
       "{\"genre\":\"x\",\"title\":\"A\",\"tags\":[1,{\"a\":null}],\"level\":1}\n",
       {"--ignore-column", "genre", "--ignore-column", "tags"},
       {{'1', "A", "", ""}}},
      {"a song's own key",
       "s.jsonl",
       "{\"title\":\"A\",\"level\":1,\"lyrics\":\"" + std::string(200, 'l') + "\"}\n",
       {"--ignore-column", "lyrics"},
       {{'1', "A", "", ""}}},
      {"in an array",
       "s.json",
       "[{\"title\":\"A\",\"level\":3,\"id\":7},{\"id\":8,\"title\":\"B\",\"level\":4}]",
       {"--ignore-column", "id"},
       {{'3', "A", "", ""}, {'4', "B", "", ""}}},
      {"named but not there",
       "s.csv",
       "title,level\nA,5\n",
       {"--ignore-column", "notes"},
       {{'5', "A", "", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult run = ImportIn(dir, MakeSongFile(kMark, {}), c.file, c.input, c.options);
    // Skipping is silent, so there is no expected error text in the struct; a warning about an
    // ignored column would fail here.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(SongFileBytes(dir) == MakeSongFile(kMark, c.songs));
  }
}

TEST(QuavsongsImportTest, DelimiterAndEncodingAreChecked) {
  // The directory stays empty on purpose. With neither x.csv nor SONGS.DAT there, getting the
  // usage message shows that option values are checked before a file is missed.
  TempDir dir;
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "--delimiter", "|", "x.csv"}).err,
            UsageLines("delimiter \"|\" is not ',', ';' or tab", "import"));
  const RunResult encoding = RunQuavsongs(dir.Path(), {"import", "--encoding", "utf-16", "x.csv"});
  // A wrong option value exits with 2, while a problem with the input or the song file exits with
  // 1.
  EXPECT_EQ(encoding.status, 2);
  EXPECT_EQ(
      encoding.err,
      UsageLines("encoding \"utf-16\" is not utf-8, windows-1252, latin-1 or cp437", "import"));
}

// At most 20 problems are listed one by one, and the rest are summed in a single line. With 25 bad
// rows that gives 20 lines, then "5 more problems", then the unchanged line.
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
          "quavsongs: many.csv:" + std::to_string(row + 2) +
          ": level \"9\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus\n";
    }
  }
  // A good row after the bad ones is not counted as a problem, and it is not stored either, since
  // one bad row rejects the whole input.
  input += "Fine,1\n";
  expected += "quavsongs: 5 more problems\n";
  expected += kUnchanged;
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
            "already)\nquavsongs: nothing changed; SONGS.DAT holds 32766 songs\n");
  // The song that would have fitted is not kept: the import takes the whole input or none of it.
  EXPECT_TRUE(SongFileBytes(dir) == before);

  // With --replace the old songs make no room count; the one that fits does.
  WriteFileBytes(dir / "one.csv", "title,level\nFits,1\n");
  // This append fills the file to its limit of 32767. The replace that follows depends on it, both
  // for the old count in its message and to show that a full file does not stop a replace.
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "one.csv"}).out,
            "imported 1 song; SONGS.DAT now holds 32767 songs\n");
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "--replace", "--no-backup", "two.csv"}).out,
            "replaced 32767 songs with 2; SONGS.DAT now holds 2 songs\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.BAK"));
}

TEST(QuavsongsImportTest, AppendsAfterTheExistingSongsKeepingTheHeader) {
  TempDir dir;
  // A header with a title: kept byte for byte, as delete keeps it.
  std::string before = ExistingFile();
  // Makes the header differ from the one MakeSongFile builds. If the import rebuilt the header
  // from the mark instead of copying it, this byte would be lost and the comparison below would
  // fail.
  before[162] = 3;
  WriteFileBytes(dir / "SONGS.DAT", before);
  // Packs several CSV liberties into one input: a UTF-8 byte order mark, columns in another order
  // and in mixed case, CRLF line ends, level names instead of digits, doubled quotes, and a line
  // break inside a quoted field. The number column is accepted and its 99 is stored nowhere.
  WriteFileBytes(dir / "new.csv",
                 "\xef\xbb\xbflyrics,Level,TITLE,number\r\n"
                 "\"la, la\",expert,New One,99\r\n"
                 "\"two\r\nlines\",Bonus,\"New \"\"Two\"\"\",\r\n");
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "new.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "imported 2 songs; SONGS.DAT now holds 4 songs\n");
  // "expert" is stored as '4' and "Bonus" as '5'. The CRLF inside the quoted lyrics is kept as two
  // bytes, not turned into a single line feed.
  std::string expected = MakeSongFile(kMark, {{'1', "Old One"},
                                              {'2', "Old Two"},
                                              {'4', "New One", "", "la, la"},
                                              {'5', "New \"Two\"", "", "two\r\nlines"}});
  // The same change as in the input file, so that the two headers are equal.
  expected[162] = 3;
  EXPECT_TRUE(SongFileBytes(dir) == expected);
  // A successful import leaves SONGS.HIS beside the file. There is no SONGS.BAK, because appending
  // makes no backup.
  EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"SONGS.DAT", "SONGS.HIS", "new.csv"}));
}

TEST(QuavsongsImportTest, ReplaceKeepsOnlyTheHeader) {
  TempDir dir;
  std::string before = ExistingFile();
  // These two bytes lie in the header record, near its start and further on, so a header that is
  // only partly copied is noticed.
  before[0] = 'Q';  // whatever the header holds stays
  before[399] = 0x11;
  WriteFileBytes(dir / "SONGS.DAT", before);
  // The file name "-" reads standard input, given here as the last argument of the call. It has no
  // extension to pick the format by, so --format names it.
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "--replace", "--format", "jsonl", "-"},
                                     "{\"level\":\"3\",\"title\":\"Only\",\"clue\":\"c\"}\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "replaced 2 songs with 1; SONGS.DAT now holds 1 song\n" + std::string(kBackupLine));
  // The expected file is joined from two parts: the altered header of the old file, and the
  // records of a newly built one with its own header cut off. This works because the header is
  // exactly kSongRecordSize bytes long.
  EXPECT_TRUE(SongFileBytes(dir) ==
              before.substr(0, kSongRecordSize) +
                  MakeSongFile(kMark, {{'3', "Only", "c", ""}}).substr(kSongRecordSize));
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == before);
}

// The new file takes the old one's permissions (the game's account may read
// it through its group), whether it was written ahead or not, appending or
// replacing; a symbolic link stays one, the file it leads to replaced.
TEST(QuavsongsImportTest, TheNewFileKeepsThePermissionsAndTheLink) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replace" : "append");
    TempDir dir;
    std::filesystem::create_directory(dir / "game");
    WriteFileBytes(dir / "game" / "songs.dat", ExistingFile());
    // Readable and writable by the owner and readable by the group, which differs from what a
    // newly created file gets under the common umask. If the permissions were not copied, the
    // check below would notice.
    std::filesystem::permissions(dir / "game" / "songs.dat",
                                 std::filesystem::perms::owner_read |
                                     std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_read);
    // The link's target is relative, so it resolves from the link's own directory. The target is
    // also named in lower case, which shows that the file keeps its own name and is not recreated
    // as SONGS.DAT.
    std::filesystem::create_symlink("game/songs.dat", dir / "SONGS.DAT");
    WriteFileBytes(dir / "new.csv", "title,level\nNew,3\n");
    std::vector<std::string> args = {"import", "--no-backup", "new.csv"};
    // Inserted right after "import", ahead of the other option and the file name.
    if (replace) args.insert(args.begin() + 1, "--replace");
    const RunResult run = RunQuavsongs(dir.Path(), args);
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(run.status, 0);
    // Renaming a new file over SONGS.DAT itself would turn the link into a plain file and leave
    // the real one in game untouched; this check and the ones on game/songs.dat catch that.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "SONGS.DAT"));
    EXPECT_EQ(std::filesystem::status(dir / "game" / "songs.dat").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    // An append keeps the old songs ahead of the new one; a replace leaves just the new one.
    const std::vector<SongFixture> kept = {{'1', "Old One"}, {'2', "Old Two"}};
    std::vector<SongFixture> songs = replace ? std::vector<SongFixture>{} : kept;
    songs.push_back({'3', "New", "", ""});
    EXPECT_TRUE(ReadFileBytes(dir / "game" / "songs.dat") == MakeSongFile(kMark, songs));
    // Nothing is left beside either but the file and its history, which is
    // kept beside the file the link leads to.
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"SONGS.DAT", "game", "new.csv"}));
    EXPECT_EQ(EntryNames(dir / "game"), (std::set<std::string>{"SONGS.HIS", "songs.dat"}));
  }
}

TEST(QuavsongsImportTest, MissingFileNeedsTheMark) {
  const std::string input = "title,level\nFirst,1\n";
  // A mark above 65535, so that one cut to 16 bits would not match. The runs with --mark and with
  // --config must both produce exactly this file.
  const std::string expected = MakeSongFile(70000, {{'1', "First", "", ""}});
  {
    // Without a mark there is no header to write, so the run fails and creates neither SONGS.DAT
    // nor a history.
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    const RunResult run = RunQuavsongs(dir.Path(), {"import", "in.csv"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "quavsongs: SONGS.DAT: No such file or directory; --mark or --config gives the "
              "header for a new one\n");
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"in.csv"}));
  }
  {
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    const RunResult run = RunQuavsongs(dir.Path(), {"import", "--mark", "70000", "in.csv"});
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "imported 1 song; SONGS.DAT now holds 1 song\n");
    EXPECT_TRUE(SongFileBytes(dir) == expected);
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"SONGS.DAT", "SONGS.HIS", "in.csv"}));
  }
  {
    // The configuration file is found ignoring case and read as quavedit
    // reads it: comments, blanks around "=", a "$" hexadecimal mark.
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    // $11170 is 65536 + 4096 + 256 + 112 = 70000, the same mark as in the run with --mark. The key
    // is in lower case with blanks before it, and the Printer line, which import has no use for,
    // is passed over.
    WriteFileBytes(dir / "quav.cfg", "; the game\n  headermark =  $11170\nPrinter = lp\n");
    const RunResult run = RunQuavsongs(dir.Path(), {"import", "--config", "QUAV.CFG", "in.csv"});
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(SongFileBytes(dir) == expected);
  }
  {
    TempDir dir;
    WriteFileBytes(dir / "in.csv", input);
    WriteFileBytes(dir / "BAD.CFG", "HeaderMark = twelve\n");
    // Both failures, a mark that is not a number and a config file that is absent, must come
    // before anything is created. The directory is therefore checked once, after the two runs.
    const RunResult bad = RunQuavsongs(dir.Path(), {"import", "--config", "BAD.CFG", "in.csv"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err,
              "quavsongs: config file BAD.CFG: line 1: HeaderMark \"twelve\" is not an integer\n");
    const RunResult none = RunQuavsongs(dir.Path(), {"import", "--config", "NONE.CFG", "in.csv"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "quavsongs: config file NONE.CFG not found\n");
    EXPECT_EQ(EntryNames(dir.Path()), (std::set<std::string>{"BAD.CFG", "in.csv"}));
  }
}

// An input without songs is most often a pipeline step that failed: a
// replace by it is refused unless --allow-empty says it is meant.
TEST(QuavsongsImportTest, ReplaceByNoSongsNeedsAllowEmpty) {
  TempDir dir;
  const std::string before = ExistingFile();
  WriteFileBytes(dir / "SONGS.DAT", before);
  WriteFileBytes(dir / "header.csv", "title,level\n");
  WriteFileBytes(dir / "empty.jsonl", "");
  WriteFileBytes(dir / "blank.jsonl", "\n  \n");
  // The three ways to hold no songs: a CSV with just its header, a file of zero bytes, and JSON
  // Lines of nothing but blank lines, which are skipped and not reported as malformed.
  for (const char* name : {"header.csv", "empty.jsonl", "blank.jsonl"}) {
    SCOPED_TRACE(name);
    const RunResult refused = RunQuavsongs(dir.Path(), {"import", "--replace", name});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "quavsongs: " + std::string(name) +
                               ": no songs to import, and --replace would leave SONGS.DAT with "
                               "none (--allow-empty does that)\n" +
                               kUnchanged);
    EXPECT_TRUE(SongFileBytes(dir) == before);
    // A refused replace must not make a backup either, since nothing was replaced and an older
    // backup could be lost that way.
    EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.BAK"));
  }
  // Standard input that ends at once, as from a failed command in a pipe. Messages call it
  // "(standard input)", not "-".
  const RunResult piped =
      RunQuavsongs(dir.Path(), {"import", "--replace", "--format", "jsonl", "-"}, "");
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err,
            "quavsongs: (standard input): no songs to import, and --replace would leave "
            "SONGS.DAT with none (--allow-empty does that)\n" +
                std::string(kUnchanged));
  EXPECT_TRUE(SongFileBytes(dir) == before);

  // Appending nothing changes no song.
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"import", "header.csv"}).out,
            "imported 0 songs; SONGS.DAT now holds 2 songs\n");
  // Still the original bytes after the refusals and the empty append, which the backup check at
  // the end of the test relies on.
  EXPECT_TRUE(SongFileBytes(dir) == before);
  const RunResult emptied =
      RunQuavsongs(dir.Path(), {"import", "--replace", "--allow-empty", "header.csv"});
  EXPECT_EQ(emptied.status, 0);
  EXPECT_EQ(emptied.out,
            "replaced 2 songs with 0; SONGS.DAT now holds 0 songs\n" + std::string(kBackupLine));
  // Even an intended replace by nothing keeps the header, so the file stays valid with 0 songs and
  // can be imported into again without a mark.
  EXPECT_TRUE(SongFileBytes(dir) == before.substr(0, kSongRecordSize));
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == before);
}

// One generation: each replace keeps the file it replaced, the one before
// that goes; mv puts it back.
TEST(QuavsongsImportTest, BackupIsTheFileEachReplaceReplaced) {
  TempDir dir;
  const std::string first = ExistingFile();
  WriteFileBytes(dir / "SONGS.DAT", first);
  WriteFileBytes(dir / "a.csv", "title,level\nA,1\n");
  WriteFileBytes(dir / "b.csv", "title,level\nB,2\nC,3\n");
  // An ASSERT, because the rest of the test means nothing unless this first replace went through.
  ASSERT_EQ(RunQuavsongs(dir.Path(), {"import", "--replace", "a.csv"}).status, 0);
  // Read between the two replaces: this is the file that the second one must keep as SONGS.BAK, in
  // place of `first`.
  const std::string second = SongFileBytes(dir);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == first);
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "--replace", "b.csv"});
  EXPECT_EQ(run.out,
            "replaced 1 song with 2; SONGS.DAT now holds 2 songs\n" + std::string(kBackupLine));
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == second);
  EXPECT_EQ(EntryNames(dir.Path()),
            (std::set<std::string>{"SONGS.DAT", "SONGS.BAK", "SONGS.HIS", "a.csv", "b.csv"}));
  // An append keeps no backup and leaves the one there alone.
  ASSERT_EQ(RunQuavsongs(dir.Path(), {"import", "a.csv"}).status, 0);
  // The append has changed SONGS.DAT by now, so a backup made from it would no longer equal
  // `second`.
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == second);
  // --no-backup leaves the last backup as it was.
  ASSERT_EQ(RunQuavsongs(dir.Path(), {"import", "--replace", "--no-backup", "a.csv"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == second);
}

// Through a symbolic link the backup lies beside the file it leads to, and
// the way back renames over that file, so the link stays a link.
TEST(QuavsongsImportTest, BackupOfALinkedFileLiesBesideItsTarget) {
  TempDir dir;
  std::filesystem::create_directory(dir / "game");
  const std::string before = ExistingFile();
  WriteFileBytes(dir / "game" / "SONGS.DAT", before);
  // The link and its target share a name in different directories, so a backup put beside the
  // wrong one shows up in the checks below.
  std::filesystem::create_symlink("game/SONGS.DAT", dir / "SONGS.DAT");
  WriteFileBytes(dir / "a.csv", "title,level\nA,1\n");
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "--replace", "a.csv"});
  // The paths in the message lead through game, so the printed mv command works as it stands from
  // the directory the program ran in.
  EXPECT_EQ(run.out,
            "replaced 2 songs with 1; SONGS.DAT now holds 1 song\n"
            "the old file is kept as game/SONGS.BAK; to go back: mv game/SONGS.BAK "
            "game/SONGS.DAT\n");
  EXPECT_TRUE(ReadFileBytes(dir / "game" / "SONGS.BAK") == before);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "SONGS.DAT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.BAK"));
}

TEST(QuavsongsImportTest, PartialRecordAtTheEndIsDroppedWithAWarning) {
  TempDir dir;
  // The header, two whole songs and 100 bytes more, which are too few for a record. They do not
  // count as a song: the messages still speak of 2.
  WriteFileBytes(dir / "SONGS.DAT", ExistingFile() + std::string(100, '\x07'));
  WriteFileBytes(dir / "bad.csv", "title,level\nA,0\n");
  const RunResult rejected = RunQuavsongs(dir.Path(), {"import", "bad.csv"});
  EXPECT_EQ(rejected.err,
            "quavsongs: bad.csv:2: level \"0\" is not 1 to 5, Beginner, Intermediate, Advanced, "
            "Expert or Bonus\n" +
                std::string(kUnchanged));
  // A rejected import leaves the trailing bytes where they are and does not warn about them; they
  // are dropped only when a new file is written.
  EXPECT_EQ(SongFileBytes(dir).size(), 3 * kSongRecordSize + 100);
  WriteFileBytes(dir / "new.csv", "title,level\nNew,3\n");
  const RunResult run = RunQuavsongs(dir.Path(), {"import", "new.csv"});
  EXPECT_EQ(run.status, 0);
  // A warning on standard error does not make the run fail: the status is still 0.
  EXPECT_EQ(run.err,
            "quavsongs: warning: the partial record of 100 bytes at the end of SONGS.DAT was "
            "dropped\n");
  // The new song starts right after "Old Two". Had it been added after the 100 extra bytes, it
  // would not lie on a record boundary.
  EXPECT_TRUE(SongFileBytes(dir) ==
              MakeSongFile(kMark, {{'1', "Old One"}, {'2', "Old Two"}, {'3', "New", "", ""}}));
}

// An input that cannot be opened gets just the system's reason, without the line saying that
// nothing changed which follows a rejected one.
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
