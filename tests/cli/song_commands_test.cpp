// show, find, set, add, move and delete through the real program: each change
// leaves the file a song list edited by hand would be, byte for byte; a
// refused one names its reason in one line and leaves SONGS.DAT as it was,
// with nothing left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "songfile/song_record.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

// Goes into the header of both the starting file and the expected one, so the byte compares also
// notice a change to the header.
constexpr std::int32_t kMark = 4242;

// A song's number is its place here, and its level is the same digit. The find tests count on
// "moon" being in the clue of song 2, the lyrics of song 3, the title of song 4 and nowhere else.
std::vector<SongFixture> FiveSongs() {
  return {{.level = '1', .title = "Alpha", .clue = "first clue", .lyrics = "la"},
          {.level = '2', .title = "Bravo", .clue = "Moonlight", .lyrics = "da"},
          {.level = '3', .title = "Charlie", .clue = "third", .lyrics = "under the MOON"},
          {.level = '4', .title = "Delta Moon", .clue = "fourth", .lyrics = "ta"},
          {.level = '5', .title = "Echo", .clue = "fifth", .lyrics = "pa"}};
}

// One command run on FiveSongs() that must succeed: the test expects status 0 for every row, and a
// row without err expects nothing on standard error.
struct ChangeCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<SongFixture> after;  // the songs, numbered by position
  std::string out;
  std::string err = {};
};
// googletest finds this by the argument's type; without it a failing row would be shown as the raw
// bytes of the struct.
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class SongChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SongChangeTest, LeavesTheEditedListByteForByte) {
  const ChangeCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, FiveSongs()));
  const RunResult run = RunQuavsongs(dir.Path(), c.args);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, c.out);
  // EXPECT_TRUE on a comparison, not EXPECT_EQ, keeps a failure from printing two binary files.
  EXPECT_TRUE(SongFileBytes(dir) == MakeSongFile(kMark, c.after));
  // The whole directory is compared, so a leftover temporary file fails, and so does a SONGS.BAK,
  // which import --replace keeps but these commands do not.
  EXPECT_EQ(EntryNames(dir.Path()),
            (std::set<std::string>{"SONGS.DAT", "SONGS.HIS"}));  // and its history
}

// Changes its own copy of the list. The number counts from 1 and is not checked; edit is a plain
// function pointer, so the lambdas passed in cannot capture.
std::vector<SongFixture> Edited(std::vector<SongFixture> songs, std::size_t number,
                                void (*edit)(SongFixture&)) {
  edit(songs[number - 1]);
  return songs;
}
// The second number is the place in the finished list, since the song is taken out first. Moved(2,
// 4): without Bravo, index 3 lies between Delta Moon and Echo, so Bravo becomes song 4.
std::vector<SongFixture> Moved(std::size_t from, std::size_t to) {
  std::vector<SongFixture> songs = FiveSongs();
  const SongFixture song = songs[from - 1];
  songs.erase(songs.begin() + static_cast<long>(from - 1));
  songs.insert(songs.begin() + static_cast<long>(to - 1), song);
  return songs;
}
// The songs behind the removed one each take the next lower number. The number must be 1 to 5.
std::vector<SongFixture> Without(std::size_t number) {
  std::vector<SongFixture> songs = FiveSongs();
  songs.erase(songs.begin() + static_cast<long>(number - 1));
  return songs;
}
std::vector<SongFixture> WithNew(SongFixture added) {
  std::vector<SongFixture> songs = FiveSongs();
  songs.push_back(added);
  return songs;
}

// The lossy rows count characters replaced, not bytes: in SetLossy the accented e has a CP437
// byte, 0x82, and only the euro sign becomes ?, so 1; in AddLossy two curly quotes and an ellipsis
// make 3, though the ellipsis is stored as three dots. The lambda at the end makes test names from
// the row names, which must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, SongChangeTest,
    ::testing::Values(
        ChangeCase{"SetTheTitle",
                   {"set", "3", "--title", "New Title"},
                   Edited(FiveSongs(), 3, [](SongFixture& s) { s.title = "New Title"; }),
                   "changed song 3\n"},
        ChangeCase{
            "SetEveryField",
            {"set", "5", "--level", "beginner", "--title", "T", "--clue", "C", "--lyrics", ""},
            Edited(FiveSongs(), 5,
                   [](SongFixture& s) {
                     // Assigns a whole new song, so nothing of Echo is left. An empty --lyrics
                     // clears the field, while an option not given keeps the old text, as in
                     // SetTheTitle.
                     s = {.level = '1', .title = "T", .clue = "C", .lyrics = ""};
                   }),
            "changed song 5\n"},
        ChangeCase{"SetLossy",
                   {"set", "1", "--lossy", "--title", "Caf\xc3\xa9 \xe2\x82\xac"},
                   Edited(FiveSongs(), 1, [](SongFixture& s) { s.title = "Caf\x82 ?"; }),
                   "changed song 1\n",
                   "quavsongs: 1 character code page 437 lacks stored as \"?\"\n"},
        ChangeCase{"AddLossy",
                   {"add", "--lossy", "--level", "2", "--title", "\xe2\x80\x9cNew\xe2\x80\x9d",
                    "--clue", "\xe2\x80\xa6"},
                   WithNew({'2', "\"New\"", "...", ""}),
                   "added song 6; SONGS.DAT now holds 6 songs\n",
                   "quavsongs: 3 characters code page 437 lacks stored as look-alikes\n"},
        // Nothing stored in place of another: no line.
        ChangeCase{"SetLossyWithNothingToReplace",
                   {"set", "1", "--lossy", "--title", "Caf\xc3\xa9"},
                   Edited(FiveSongs(), 1, [](SongFixture& s) { s.title = "Caf\x82"; }),
                   "changed song 1\n"},
        ChangeCase{"SetTheLongestTitle",
                   {"set", "2", "--title", std::string(75, 'x')},
                   Edited(FiveSongs(), 2, [](SongFixture& s) { s.title = std::string(75, 'x'); }),
                   "changed song 2\n"},
        ChangeCase{"AddAfterTheLast",
                   {"add", "--level", "Expert", "--title", "Foxtrot", "--clue", "six"},
                   WithNew({.level = '4', .title = "Foxtrot", .clue = "six", .lyrics = ""}),
                   "added song 6; SONGS.DAT now holds 6 songs\n"},
        ChangeCase{"MoveForward", {"move", "2", "4"}, Moved(2, 4), "moved song 2 to 4\n"},
        ChangeCase{"MoveToTheFront", {"move", "5", "1"}, Moved(5, 1), "moved song 5 to 1\n"},
        ChangeCase{"DeleteTheFirst",
                   {"delete", "1"},
                   Without(1),
                   "deleted song 1; SONGS.DAT now holds 4 songs\n"},
        ChangeCase{"DeleteTheLast",
                   {"delete", "5"},
                   Without(5),
                   "deleted song 5; SONGS.DAT now holds 4 songs\n"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// One command that must fail. In these rows a missing, extra or non-integer argument gives status
// 2 and the lines of UsageLines; a value out of range, too long or not storable gives 1.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  std::string err;  // every line, exactly
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class SongRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SongRefusalTest, SaysWhyInOneLineAndChangesNothing) {
  const RefusalCase& c = GetParam();
  TempDir dir;
  const std::string before = MakeSongFile(kMark, FiveSongs());
  WriteFileBytes(dir / "SONGS.DAT", before);
  const RunResult run = RunQuavsongs(dir.Path(), c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, c.err);
  EXPECT_TRUE(SongFileBytes(dir) == before);
  EXPECT_EQ(EntryNames(dir.Path()),
            std::set<std::string>{"SONGS.DAT"});  // a refusal records nothing
}

// The message names whichever number is out of range, so moving song 6 and moving song 1 to place
// 6 expect the same text.
const std::string kNoSong6 = "quavsongs: no song 6: SONGS.DAT holds 5 songs, numbered 1 to 5\n";
const std::string kNoSong0 = "quavsongs: no song 0: SONGS.DAT holds 5 songs, numbered 1 to 5\n";

// Limits are tried one step outside: songs 0 and 6 for 1 to 5, a title of 76 for 75, a clue of 161
// for 160. Clue and lyrics both too long give a line each, so the checks do not stop at the first
// fault. The -- ends the options, which lets -2 be read as a song number. In "caf\xff" three good
// characters come first, so the bad byte is at character 4.
INSTANTIATE_TEST_SUITE_P(
    Table, SongRefusalTest,
    ::testing::Values(
        RefusalCase{"ShowPastTheEnd", {"show", "6"}, 1, kNoSong6},
        RefusalCase{"SetSong0", {"set", "0", "--title", "x"}, 1, kNoSong0},
        RefusalCase{"MoveToPastTheEnd", {"move", "1", "6"}, 1, kNoSong6},
        RefusalCase{"MoveFromPastTheEnd", {"move", "6", "1"}, 1, kNoSong6},
        RefusalCase{"DeleteSong0", {"delete", "0"}, 1, kNoSong0},
        RefusalCase{"DeleteANegativeNumber",
                    {"delete", "--", "-2"},
                    1,
                    "quavsongs: no song -2: SONGS.DAT holds 5 songs, numbered 1 to 5\n"},
        RefusalCase{"Title76",
                    {"set", "1", "--title", std::string(76, 'x')},
                    1,
                    "quavsongs: title is 76 characters, at most 75\n"},
        RefusalCase{
            "ClueAndLyricsOver160",
            {"set", "1", "--clue", std::string(161, 'c'), "--lyrics", std::string(170, 'l')},
            1,
            "quavsongs: clue is 161 characters, at most 160\n"
            "quavsongs: lyrics is 170 characters, at most 160\n"},
        RefusalCase{"LevelNot1To5",
                    {"add", "--level", "7", "--title", "x"},
                    1,
                    "quavsongs: level \"7\" is not 1 to 5, Beginner, Intermediate, Advanced, "
                    "Expert or Bonus\n"},
        RefusalCase{"NoCp437Form",
                    {"add", "--level", "1", "--title", "\xe2\x82\xac"},
                    1,
                    "quavsongs: title: character 1 \"\xe2\x82\xac\" (U+20AC) has no CP437 form "
                    "(--lossy stores a plain look-alike, or ?)\n"},
        // An argument is no file: no word of saving it as UTF-8.
        RefusalCase{"InvalidUtf8Argument",
                    {"add", "--level", "1", "--title", "caf\xff"},
                    1,
                    "quavsongs: title: invalid UTF-8 at character 4 (byte 0xFF)\n"},
        RefusalCase{"FindInvalidUtf8",
                    {"find", "\xff"},
                    1,
                    "quavsongs: the text to find: invalid UTF-8 at character 1 (byte 0xFF)\n"},
        RefusalCase{"FindALevelThatIsNone",
                    {"find", "a", "--level", "Master"},
                    1,
                    "quavsongs: level \"Master\" is not 1 to 5, Beginner, Intermediate, "
                    "Advanced, Expert or Bonus\n"},
        RefusalCase{"FindNothing", {"find", "zebra"}, 1, "quavsongs: no song matches \"zebra\"\n"},
        RefusalCase{"NotANumber",
                    {"show", "two"},
                    2,
                    UsageLines("song number \"two\" is not an integer", "show")},
        RefusalCase{
            "SetWithoutAField",
            {"set", "1", "--lossy"},
            2,
            UsageLines("set needs at least one of --level, --title, --clue and --lyrics", "set")},
        RefusalCase{"AddWithoutATitle",
                    {"add", "--level", "1"},
                    2,
                    UsageLines("add needs --level and --title", "add")},
        RefusalCase{"MoveWithOneNumber",
                    {"move", "1"},
                    2,
                    UsageLines("move needs the song number and its new place", "move")},
        RefusalCase{"DeleteTwo",
                    {"delete", "1", "2"},
                    2,
                    UsageLines("unexpected argument \"2\"", "delete")}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The CSV has a header row and ends its lines with CR LF; JSON Lines has no header and a bare LF.
// The number written is the song's place in the file.
TEST(SongShowTest, WritesTheSongAsExportDoes) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, FiveSongs()));
  RunResult run = RunQuavsongs(dir.Path(), {"show", "2"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "number,level,title,clue,lyrics\r\n2,2,Bravo,Moonlight,da\r\n");
  run = RunQuavsongs(dir.Path(), {"show", "4", "--format", "jsonl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "{\"number\":4,\"level\":4,\"title\":\"Delta Moon\",\"clue\":\"fourth\","
            "\"lyrics\":\"ta\"}\n");
}

TEST(SongFindTest, MatchesTitleClueAndLyricsIgnoringCase) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, FiveSongs()));
  RunResult run = RunQuavsongs(dir.Path(), {"find", "moon", "--format", "jsonl"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  for (const char* title : {"Bravo", "Charlie", "Delta Moon"}) {
    EXPECT_NE(run.out.find(std::string("\"title\":\"") + title + "\""), std::string::npos) << title;
  }
  // JSON Lines has one line for each song and no header, so three line ends mean that Alpha and
  // Echo were not written.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);

  run = RunQuavsongs(dir.Path(), {"find", "MOON", "--level", "advanced"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "number,level,title,clue,lyrics\r\n3,3,Charlie,third,under the MOON\r\n");
}

// Runs a table of searches on one file whose texts differ in accents, case and word ends. Accents
// fold one way: a plain letter typed also finds its accented forms, but an accented letter typed
// finds only that accent, in either case, so an accented café does not find Cafe.
TEST(SongFindTest, FoldsCaseAndAccentsLooksInTheFieldsAskedAndSaysWhenNoneMatches) {
  TempDir dir;
  // In CP437: "Été à Paris", "ÄRGER", "señor", "Café", "Cafe".
  WriteFileBytes(dir / "SONGS.DAT",
                 MakeSongFile(kMark, {{'1', "\x90t\x82 \x85 Paris", "x", "y"},
                                      {'2', "Other", "\x8ERGER", "y"},
                                      {'3', "Third", "x", "se\xA4or"},
                                      {'4', "Caf\x82 Noir", "a cafeteria", "night"},
                                      {'5', "Cafe", "Paris at night", "ferry boats"}}));
  struct Case {
    std::vector<std::string> args;  // after "find"; the text UTF-8, as typed
    // One digit for each song: "14" is songs 1 and 4, not song 14.
    std::string numbers;            // of the songs written, in order
    std::string err;
  };
  // The message goes on with the text as typed, in quotes, then the level if one was given;
  // --field and --word are not named.
  const std::string none = "quavsongs: no song matches ";
  // Repeated --field options widen the search: paris in clue or lyrics finds song 5 by its clue
  // alone. "ete" finds song 4 inside caf-ete-ria. Accents fold under --word too, so cafe matches
  // the word Café in the title of song 4.
  const std::vector<Case> cases = {
      {{"\xC3\xA9T\xC3\x89"}, "1", ""},  // éTÉ finds Été
      {{"\xC3\xA4rger"}, "2", ""},       // ärger finds ÄRGER
      {{"SE\xC3\x91OR"}, "3", ""},       // SEÑOR finds señor
      {{"ete"}, "14", ""},               // no accent typed: e finds é (and cafeteria)
      {{"cafe"}, "45", ""},              // Café, the clue's cafeteria, and Cafe
      {{"caf\xC3\xA9"}, "4", ""},        // café: only Café
      {{"CAF\xC3\x89"}, "4", ""},        // CAFÉ too
      {{"caf\xC3\xA8"}, "", none + "\"caf\xC3\xA8\"\n"},  // è is not é
      {{"cafe", "--field", "clue"}, "4", ""},
      {{"cafe", "--field", "title"}, "45", ""},
      {{"paris", "--field", "title"}, "1", ""},
      {{"paris", "--field", "clue", "--field", "lyrics"}, "5", ""},
      {{"night", "--field", "lyrics"}, "4", ""},
      {{"cafe", "--word"}, "45", ""},  // "cafeteria" is not the word
      {{"cafe", "--word", "--field", "clue"}, "", none + "\"cafe\"\n"},
      {{"ferry", "--word"}, "5", ""},
      {{"boat", "--word"}, "", none + "\"boat\"\n"},  // only "boats"
      {{"boat"}, "5", ""},
      {{"at", "--word"}, "5", ""},  // in "Paris at night", not in "Été à"
      {{"zebra"}, "", none + "\"zebra\"\n"},
      {{"cafe", "--level", "Bonus"}, "5", ""},
      {{"cafe", "--level", "2"}, "", none + "\"cafe\" at level 2\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"find"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--format", "jsonl"});
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult run = RunQuavsongs(dir.Path(), args);
    std::string numbers;
    // Numbers are gathered in the order written, so a wrong order fails as well as a wrong set.
    for (std::size_t at = run.out.find("\"number\":"); at != std::string::npos;
         at = run.out.find("\"number\":", at + 1)) {
      // The key with its quotes and colon is 9 characters, so this is the first digit after it.
      // One digit is enough while the file has fewer than ten songs.
      numbers += run.out[at + 9];
    }
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.numbers.empty() ? 1 : 0);
  }
}

// "number" is a key in the output but not a field to search. An unknown level gives status 1, an
// unknown field 2.
TEST(SongFindTest, AFieldItDoesNotKnowIsAUsageError) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, FiveSongs()));
  const RunResult run = RunQuavsongs(dir.Path(), {"find", "moon", "--field", "number"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, UsageLines("field \"number\" is not title, clue or lyrics", "find"));
}

// The steps share one directory, so their order matters: everything that expects no SONGS.DAT runs
// before the last add, which creates it.
TEST(SongCommandsTest, AMissingFileIsOneLineAndAddMakesItWithTheMark) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"show", "1"},
                                             {"find", "x"},
                                             {"delete", "1"},
                                             {"move", "1", "2"},
                                             {"set", "1", "--title", "x"}}) {
    SCOPED_TRACE(args.front());
    const RunResult run = RunQuavsongs(dir.Path(), args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quavsongs: SONGS.DAT: No such file or directory\n");
  }
  // Unlike the commands above, add can start a new file, so its message also names the options
  // that supply a header.
  RunResult run = RunQuavsongs(dir.Path(), {"add", "--level", "2", "--title", "First"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "quavsongs: SONGS.DAT: No such file or directory; --mark or --config gives the "
            "header for a new one\n");
  // Must come before WriteConfig, which puts a file of its own in the directory.
  EXPECT_TRUE(EntryNames(dir.Path()).empty());

  WriteConfig(dir.Path(), kMark);
  run =
      RunQuavsongs(dir.Path(), {"add", "--config", "QUAV.CFG", "--level", "2", "--title", "First"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "added song 1; SONGS.DAT now holds 1 song\n");
  EXPECT_TRUE(SongFileBytes(dir) ==
              MakeSongFile(kMark, {{.level = '2', .title = "First", .clue = "", .lyrics = ""}}));
}

// A file that exists but is too short for a header does not count as missing: add refuses it too,
// instead of starting a new one.
TEST(SongCommandsTest, AFileWithoutAHeaderIsRefusedAsImportRefusesIt) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", "short");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"show", "1"}, {"add", "--level", "1", "--title", "x"}, {"delete", "1"}}) {
    SCOPED_TRACE(args.front());
    const RunResult run = RunQuavsongs(dir.Path(), args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quavsongs: SONGS.DAT: no header record (the file is 5 bytes)\n");
    EXPECT_EQ(SongFileBytes(dir), "short");
  }
}

TEST(SongCommandsTest, AChangeDropsAPartialRecordWithAWarning) {
  TempDir dir;
  // 30 bytes are less than a record, so they count as no song. The delete still succeeds with
  // status 0, and the new file ends after the fourth song.
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, FiveSongs()) + std::string(30, 'x'));
  const RunResult run = RunQuavsongs(dir.Path(), {"delete", "2"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "quavsongs: warning: the partial record of 30 bytes at the end of SONGS.DAT was "
            "dropped\n");
  EXPECT_TRUE(SongFileBytes(dir) == MakeSongFile(kMark, Without(2)));
}

// Every reader and writer refuses a directory there, as quavedit does (with
// its access denied); quavsongs says why in the system's words.
TEST(SongCommandsTest, ADirectoryNamedSongsDatIsRefused) {
  TempDir dir;
  std::filesystem::create_directory(dir / "SONGS.DAT");
  // On Linux a directory can be opened for reading and only read() fails, so commands that just
  // read are tried along with those that write.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"export"}, {"check"}, {"show", "1"}, {"delete", "1"}, {"repair"}}) {
    SCOPED_TRACE(args.front());
    const RunResult run = RunQuavsongs(dir.Path(), args);
    EXPECT_EQ(run.status, 1);
    // This is the C library's text for EISDIR; the LC_ALL that RunQuavsongs sets keeps it in
    // English.
    EXPECT_EQ(run.err, "quavsongs: SONGS.DAT: Is a directory\n");
    EXPECT_EQ(run.out, "");
  }
}

// The program starts in dir, and -C takes game from there. The file is found although its name is
// Songs.dat, and the change is written back under that same name.
TEST(SongCommandsTest, WorkInTheDirectoryMinusCNames) {
  TempDir dir;
  std::filesystem::create_directory(dir / "game");
  WriteFileBytes(dir / "game" / "Songs.dat", MakeSongFile(kMark, FiveSongs()));
  const RunResult run = RunQuavsongs(dir.Path(), {"-C", "game", "move", "1", "5"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "game" / "Songs.dat") == MakeSongFile(kMark, Moved(1, 5)));
}

}  // namespace
}  // namespace quav::test
