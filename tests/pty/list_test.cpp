// Menu choice 2, the song list and level report, through the real program at a
// terminal, on the screen and on the printer.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

// Prepare passes this one value to both the config file and the song file, so the two agree on it.
// DataFailureTest writes only the config with it.
constexpr std::int32_t kMark = 321;

// Line ends are CR LF here because these texts are compared with terminal output.
const std::string kOrderPrompt = "Press N for numeric or A for alphabetical order\r\n";
const std::string kSorting = "sorting songlist....\r\n";
// No line end follows this prompt. The two line ends that open ListText come right after it on the
// screen, so adding one here would break the exact comparisons.
const std::string kDestinationPrompt = "Print to <S>creen or <P>rinter? <S/P> ";
const std::string kScreenPause = "        <Any Key to Continue>";
// Differs from kScreenPause only in the small "k" of "key". That one letter keeps a search for the
// closing prompt from matching a pause in the middle of the list.
const std::string kLastPrompt = "        <Any key to Continue>";

struct Counts {
  int beginner = 0, intermediate = 0, advanced = 0, expert = 0, bonus = 0;
};

// The list text as the destination receives it, with `eol` as the line end.
// Song lines are given without their line end; on the screen a pause follows
// every 22nd.
std::string ListText(const std::vector<std::string>& songLines, const Counts& counts, bool screen,
                     const std::string& eol = "\r\n") {
  std::string text = eol + eol + "  Quavrel Songlist.  Filename: Songs.dat" + eol +
                     "   Song# Lvl    Title" + eol +
                     "   -------------------------------------------" + eol;
  // With 45 songs the pause text follows k = 21 and k = 43. A list of exactly 22 songs would also
  // pause, between its last song and the report.
  for (std::size_t k = 0; k < songLines.size(); ++k) {
    text += songLines[k] + eol;
    // The line end after the pause text is sent once a key has been pressed; Program::List checks
    // that the output stops right at the pause text before it presses one.
    if (screen && (k + 1) % 22 == 0) text += kScreenPause + eol;
  }
  text += eol + "   -------------------------------------------" + eol +
          "     Report:  Number of songs in each level." + eol +
          "                 Beginner: " + std::to_string(counts.beginner) + eol +
          "             Intermediate: " + std::to_string(counts.intermediate) + eol +
          "                 Advanced: " + std::to_string(counts.advanced) + eol +
          "                   Expert: " + std::to_string(counts.expert) + eol +
          "                    Bonus: " + std::to_string(counts.bonus) + eol;
  return text;
}

// A song line for plain ASCII titles: number, blanks to 4, level, blank, title.
std::string SongLine(int number, char level, const std::string& title) {
  // Padding fills up to four characters and never cuts: 12 becomes "12  ", -7 becomes "-7  ", and
  // 31000 stays whole and pushes the level one column to the right. Up to four characters, the
  // title starts at offset 11 (5 blanks, 4 for the number, level, blank), which the spooler test
  // relies on when it sorts lines.
  std::string digits = std::to_string(number);
  if (digits.size() < 4) digits.append(4 - digits.size(), ' ');
  return "     " + digits + std::string(1, level) + " " + title;
}

// The program started in `dir` (config and data file already there), at the menu.
class Program {
 public:
  // The files must be in place before construction, since the session starts here. Waiting for the
  // last menu line keeps List from sending keys too early. The check is an EXPECT because gtest's
  // ASSERT macros return from the function and cannot be used in a constructor.
  explicit Program(const TempDir& dir, PtyOptions options = {})
      : session_(dir.Path(), {"QUAV.CFG"}, std::move(options)) {
    EXPECT_TRUE(session_.WaitFor("4. Exit Program.\r\n"));
  }
  PtySession& Session() { return session_; }

  // Key 2, the order and destination keys, a key at each of `pauses` screen
  // pauses, then the closing key; returns with the menu drawn again.
  void List(char order, char destination, int pauses = 0) {
    // Each key is sent after its prompt has appeared. A failed ASSERT leaves only this method; the
    // calling test goes on to its own comparisons.
    session_.Send("2");
    ASSERT_TRUE(session_.WaitFor(kOrderPrompt));
    session_.Send(std::string(1, order));
    ASSERT_TRUE(session_.WaitFor(kDestinationPrompt));
    session_.Send(std::string(1, destination));
    // `pauses` must match the list: one for each full 22 songs. With too few, the list is still
    // waiting at a pause while the code below looks for the closing prompt.
    for (int pause = 0; pause < pauses; ++pause) {
      // The session keeps all earlier output, so from the second pause on a plain search would be
      // met at once by the previous pause. Counting occurrences waits for the new one.
      ASSERT_TRUE(WaitForNth(kScreenPause, pause + 1)) << "pause " << pause + 1;
      // Without this short wait, a list that wrongly ran on past its pause might not have printed
      // anything more yet, and the check below would pass by luck.
      session_.Settle(50ms);
      // The list waits at the pause: nothing follows the pause text yet.
      ASSERT_TRUE(session_.Output().ends_with(kScreenPause)) << "pause " << pause + 1;
      session_.Send(" ");
    }
    ASSERT_TRUE(session_.WaitFor(kLastPrompt));
    // The menu's last line is already in the output from the start, so the search for the redrawn
    // menu begins at this offset. It is taken before the key is sent; taken afterwards, it could
    // already lie behind a quickly redrawn menu.
    const std::size_t before = session_.Output().size();
    session_.Send("x");
    ASSERT_TRUE(session_.WaitFor("4. Exit Program.\r\n", 5s, before));
  }
  void Exit() {
    session_.Send("4");
    EXPECT_EQ(session_.WaitExit(), 0);
  }

 private:
  // Recounts the occurrences in the whole output on each round until there are at least `nth`, and
  // gives up after ten seconds.
  bool WaitForNth(const std::string& text, int nth) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::size_t found = 0;
      int seen = 0;
      while ((found = session_.Output().find(text, found)) != std::string::npos) {
        ++seen;
        // Moves past the match just counted; otherwise find would return the same position
        // forever.
        found += text.size();
      }
      if (seen >= nth) return true;
      // Serves as a wait that can end early when new text arrives, so its result is ignored. Text
      // that straddles the current end of output is missed by this call but found by the recount
      // on the next round.
      session_.WaitFor(text, 100ms, session_.Output().size());
    }
    return false;
  }

  PtySession session_;
};

// Must run before the Program is constructed. `configExtra` is extra config text, such as a
// complete "Printer = ..." line with its line end. The data file is named SONGS.DAT here and
// songs.dat in DataFailureTest, while the program's messages say Songs.dat, so these tests expect
// it to be found whatever the letter case.
void Prepare(const TempDir& dir, const std::vector<SongFixture>& songs,
             const std::string& configExtra = {}) {
  WriteConfig(dir.Path(), kMark, configExtra);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(kMark, songs));
}

// --- the screen ---------------------------------------------------------------

TEST(ListTest, FewSongsOnTheScreenInFileOrder) {
  TempDir dir;
  Prepare(dir, {{'3', "Four Seasons"}, {'1', "Yesterday"}, {'5', "Caf\x82 \x01"}});
  Program program(dir);
  // Lower-case keys here and capitals in the next test: both must be accepted. The levels 3, 1 and
  // 5 give one song each under Advanced, Beginner and Bonus.
  program.List('n', 's');
  // CP437 bytes of a title show as their characters, control bytes as glyphs.
  EXPECT_EQ(program.Session().Output(),
            kMenu + kOrderPrompt + kDestinationPrompt +
                ListText({"     1   3 Four Seasons", "     2   1 Yesterday",
                          "     3   5 Caf\u00e9 \u263a"},
                         {1, 0, 1, 0, 1}, true) +
                kLastPrompt + kMenu);
  program.Exit();
}

// A header without songs is a valid, empty list. A file without any bytes is a different case, for
// which DataFailureTest expects error 100.
TEST(ListTest, HeaderOnlyFileListsNoSongsAndZeroCounts) {
  TempDir dir;
  Prepare(dir, {});
  Program program(dir);
  program.List('N', 'S');
  EXPECT_EQ(program.Session().Output(), kMenu + kOrderPrompt + kDestinationPrompt +
                                            ListText({}, {}, true) + kLastPrompt + kMenu);
  program.Exit();
}

// 45 is two screens of 22 and one song more, so the list must also carry on properly after the
// second pause.
TEST(ListTest, FortyFiveSongsPauseAfterThe22ndAnd44thOnly) {
  TempDir dir;
  std::vector<SongFixture> songs;
  std::vector<std::string> lines;
  for (int k = 1; k <= 45; ++k) {
    const std::string title = "Song " + std::to_string(k);
    songs.push_back({'2', title});
    lines.push_back(SongLine(k, '2', title));
  }
  Prepare(dir, songs);
  Program program(dir);
  program.List('N', 'S', 2);
  Counts counts;
  counts.intermediate = 45;
  EXPECT_EQ(program.Session().Output(), kMenu + kOrderPrompt + kDestinationPrompt +
                                            ListText(lines, counts, true) + kLastPrompt + kMenu);
  program.Exit();
}

// A level byte from the file is shown by the character set rule too.
TEST(ListTest, NumbersArePaddedToFourAndOddLevelsAreListedNotCounted) {
  TempDir dir;
  // The fifth field is the number stored in the record, and the list must show that rather than
  // the position in the file: the second song appears as 12. Levels 0, 6, R and the control byte
  // fall outside 1 to 5, so only three of the seven songs are counted.
  Prepare(dir, {{'1', "One", "c", "l", 1},
                {'2', "Twelve", "c", "l", 12},
                {'0', "Level zero", "c", "l", 123},
                {'4', "Four digits", "c", "l", 1234},
                {'6', "Level six", "c", "l", 31000},
                {'R', "Minus", "c", "l", -7},
                {'\x01', "Control level", "c", "l", 99}});
  Program program(dir);
  program.List('N', 'S');
  Counts counts;
  counts.beginner = 1;
  counts.intermediate = 1;
  counts.expert = 1;
  EXPECT_EQ(program.Session().Output(),
            kMenu + kOrderPrompt + kDestinationPrompt +
                ListText({"     1   1 One", "     12  2 Twelve", "     123 0 Level zero",
                          "     12344 Four digits", "     310006 Level six", "     -7  R Minus",
                          "     99  \u263a Control level"},
                         counts, true) +
                kLastPrompt + kMenu);
  program.Exit();
}

// --- alphabetical order -------------------------------------------------------

// The order the exchange procedure leaves: indexes into `songs`, header first
// (as -1), by stored title compared bytewise.
std::vector<int> ExchangeOrder(const std::vector<SongFixture>& songs) {
  struct Entry {
    int song;
    std::string stored;
  };
  // The header takes part in the exchange as an entry with an empty title. Nothing compares less
  // than an empty string and equal titles are not swapped, so it stays in front even when a song's
  // title is empty too.
  std::vector<Entry> entries = {{-1, ""}};
  for (std::size_t k = 0; k < songs.size(); ++k) {
    const SongRecord record = MakeSong(songs[k], static_cast<std::int16_t>(k + 1));
    entries.push_back({static_cast<int>(k), std::string(record.Title.View())});
  }
  // "a greater than b" is expressed as "b less than a", hence the swapped ranges. Bytes are
  // compared as unsigned, so a CP437 byte such as 0x82 sorts after the ASCII letters even where
  // char is signed.
  auto greater = [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  };
  // Position i is compared with each later entry and swapped at once, so it holds the smallest
  // title found so far. This does not keep equal titles in order: for Gamma 1, Gamma 2, Alpha 3,
  // beta 4, the swap of Alpha with the first Gamma carries that one behind the second, giving 3,
  // 2, 1, 4.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      if (greater(entries[i].stored, entries[j].stored)) std::swap(entries[i], entries[j]);
    }
  }
  std::vector<int> order;
  for (const Entry& entry : entries) order.push_back(entry.song);
  return order;
}

struct AlphabeticalCase {
  const char* name;
  std::vector<SongFixture> songs;
  std::vector<int>
      expectedNumbers;  // in list order, worked out by hand from the exchange procedure
};

void PrintTo(const AlphabeticalCase& test, std::ostream* out) { *out << test.name; }

class AlphabeticalTest : public ::testing::TestWithParam<AlphabeticalCase> {};

// Checks twice: the order from ExchangeOrder must equal the one worked out by hand, and the
// program's screen must then show that same order.
TEST_P(AlphabeticalTest, FollowsTheExchangeProcedure) {
  const AlphabeticalCase& test = GetParam();
  const std::vector<int> order = ExchangeOrder(test.songs);
  // The loop below starts at 1 to skip the header. If -1 stood anywhere else, its cast to size_t
  // would index far outside `songs`.
  ASSERT_EQ(order.front(), -1);
  std::vector<std::string> lines;
  std::vector<int> numbers;
  Counts counts;
  for (std::size_t k = 1; k < order.size(); ++k) {
    const auto song = static_cast<std::size_t>(order[k]);
    const int number = static_cast<int>(song) + 1;
    numbers.push_back(number);
    lines.push_back(SongLine(number, test.songs[song].level, test.songs[song].title));
    // Only levels 1 and 2 are counted, which covers the present cases. A case with another level
    // needs its counter added here.
    if (test.songs[song].level == '1') ++counts.beginner;
    if (test.songs[song].level == '2') ++counts.intermediate;
  }
  EXPECT_EQ(numbers, test.expectedNumbers);

  TempDir dir;
  Prepare(dir, test.songs);
  Program program(dir);
  program.List('a', 's');
  EXPECT_EQ(program.Session().Output(), kMenu + kOrderPrompt + kSorting + kDestinationPrompt +
                                            ListText(lines, counts, true) + kLastPrompt + kMenu);
  program.Exit();
}

// CaseAndEmpty step by step: Banana passes apple, the empty title then passes Banana and puts it
// last, and in the next round Banana passes apple again, giving 3, 2, 1. The `name` of a case
// becomes part of the test name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, AlphabeticalTest,
    ::testing::Values(
        AlphabeticalCase{
            "SecondFirstThird", {{'1', "Mango"}, {'2', "Apple"}, {'1', "Zucchini"}}, {2, 1, 3}},
        // The exchange leaves equal titles the other way round here.
        AlphabeticalCase{"EqualTitles",
                         {{'1', "Gamma"}, {'2', "Gamma"}, {'1', "Alpha"}, {'2', "beta"}},
                         {3, 2, 1, 4}},
        // Capitals before small letters; an empty title before every other.
        AlphabeticalCase{"CaseAndEmpty", {{'1', "apple"}, {'2', "Banana"}, {'1', ""}}, {3, 2, 1}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Here equal titles are expected in file order, unlike in the EqualTitles case above, so the
// expected list comes from a stable sort and not from ExchangeOrder.
TEST(ListTest, SixHundredSongsListAlphabeticallyEqualTitlesInFileOrder) {
  std::vector<SongFixture> songs;
  // A fixed seed, with the engine's raw values reduced by %, gives the same songs on every run and
  // with every standard library; the standard's distributions would not promise that.
  std::mt19937 random(600);
  const std::string letters = "AbCdeFgh";
  for (int k = 0; k < 600; ++k) {
    std::string title;
    // One to three letters out of eight allow 8 + 64 + 512 = 584 different titles, so 600 songs
    // are certain to contain equal ones.
    for (std::size_t length = 1 + random() % 3; length > 0; --length) {
      title += letters[random() % letters.size()];
    }
    songs.push_back({static_cast<char>('1' + random() % 5), title});
  }
  // Stored titles of ASCII letters keep the character-code order.
  std::vector<std::size_t> order(songs.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // Sorts indexes rather than songs, because the index is still needed for the song number.
  // Stability keeps equal titles in file order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return songs[a].title < songs[b].title; });
  std::vector<std::string> lines;
  Counts counts;
  // Ordered by level so that level '1' is entry 0 and '5' is entry 4. The generator above stays
  // within those five levels; another one would index outside the array.
  int* perLevel[] = {&counts.beginner, &counts.intermediate, &counts.advanced, &counts.expert,
                     &counts.bonus};
  for (std::size_t song : order) {
    lines.push_back(SongLine(static_cast<int>(song) + 1, songs[song].level, songs[song].title));
    ++*perLevel[songs[song].level - '1'];
  }

  TempDir dir;
  Prepare(dir, songs);
  Program program(dir);
  // Integer division gives 27 pauses; the last comes after song 594, with six songs to follow.
  program.List('A', 'S', 600 / 22);
  EXPECT_EQ(program.Session().Output(), kMenu + kOrderPrompt + kSorting + kDestinationPrompt +
                                            ListText(lines, counts, true) + kLastPrompt + kMenu);
  program.Exit();
}

// --- the printer --------------------------------------------------------------

// Songs for the printer: more than a screenful, a CP437 title.
std::vector<SongFixture> PrinterSongs(std::vector<std::string>& lines,
                                      std::vector<std::string>& utf8Lines, Counts& counts) {
  // Appends to both line vectors, so the caller passes them in empty. With 31 songs the list is
  // longer than a screen, which would reveal a pause sent to the printer.
  std::vector<SongFixture> songs;
  for (int k = 1; k <= 30; ++k) {
    const std::string title = "Printed " + std::to_string(k);
    songs.push_back({'4', title});
    lines.push_back(SongLine(k, '4', title));
  }
  songs.push_back({'1', "Caf\x82"});
  // The first thirty titles are ASCII and read the same in both character sets, so the copy is
  // taken before the one song that differs: byte 0x82 in `lines`, the UTF-8 character in
  // `utf8Lines`.
  utf8Lines = lines;
  lines.push_back(SongLine(31, '1', "Caf\x82"));
  utf8Lines.push_back(SongLine(31, '1', "Caf\u00e9"));
  counts.expert = 30;
  counts.beginner = 1;
  return songs;
}

// The screen for a numeric list sent to the printer: none of the list itself appears. An
// alphabetical one also shows the sorting line, so the spooler test spells out its own text.
const std::string kPrintedScreen = kMenu + kOrderPrompt + kDestinationPrompt +
                                   "Printing Songlist.... Done.\r\n" + kLastPrompt + kMenu;

TEST(ListTest, PrinterPathReceivesTheRawListWithoutPauses) {
  TempDir dir;
  std::vector<std::string> lines, utf8Lines;
  Counts counts;
  const auto songs = PrinterSongs(lines, utf8Lines, counts);
  const std::filesystem::path printed = dir / "printed.txt";
  // The exact comparison at the end would fail if the program appended to this file instead of
  // starting it afresh.
  WriteFileBytes(printed, "old contents that must go, longer than nothing at all\n");
  Prepare(dir, songs, "Printer = " + printed.string() + "\n");
  Program program(dir);
  program.List('n', 'p');
  EXPECT_EQ(program.Session().Output(), kPrintedScreen);
  program.Exit();
  // Raw bytes with CR LF line ends, as a DOS machine sends a printer.
  EXPECT_EQ(ReadFileBytes(printed), ListText(lines, counts, false, "\r\n"));
}

// A stand-in `lp` in its own directory, first on PATH.
PtyOptions WithSpooler(const TempDir& dir, const std::string& script) {
  const std::filesystem::path bin = dir / "bin";
  std::filesystem::create_directory(bin);
  WriteFileBytes(bin / "lp", "#!/bin/sh\n" + script);
  // The script has to be executable for a PATH search to run it.
  std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
  PtyOptions options;
  options.env["PATH"] = bin.string() + ":/usr/bin:/bin";
  return options;
}

TEST(ListTest, SpoolerGetsTheListOnItsInputInTheConsoleCharacterSet) {
  TempDir dir;
  std::vector<std::string> lines, utf8Lines;
  Counts counts;
  Prepare(dir, PrinterSongs(lines, utf8Lines, counts));
  const std::string spooled = (dir / "spooled").string();
  // Like a real spooler it reports the job on its standard output, which must
  // not reach the screen (the exact screen below has no room for it).
  Program program(dir, WithSpooler(dir, "echo \"$#\" > '" + spooled +
                                            ".args'\necho 'request id is lp-1 (1 file(s))'\n"
                                            "exec cat > '" +
                                            spooled + "'\n"));
  program.List('A', 'P');
  EXPECT_EQ(program.Session().Output(), kMenu + kOrderPrompt + kSorting + kDestinationPrompt +
                                            "Printing Songlist.... Done.\r\n" + kLastPrompt +
                                            kMenu);
  program.Exit();
  // Alphabetical: "Caf..." sorts before "Printed ...", and "Printed 10" before "Printed 2".
  std::vector<std::string> sorted = utf8Lines;
  // Offset 11 is where the title starts in a song line, so the number and level do not influence
  // the order.
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return a.substr(11) < b.substr(11);
  });
  // The spooler receives UTF-8 with bare line feeds, whereas a configured printer path receives
  // the raw bytes with CR LF.
  EXPECT_EQ(ReadFileBytes(spooled), ListText(sorted, counts, false, "\n"));
  EXPECT_EQ(ReadFileBytes(spooled + ".args"), "0\n");
}

struct PrinterFailure {
  const char* name;
  std::string script;      // the stand-in lp; empty: none on PATH
  std::string configLine;  // "Printer = ..." or empty
  int code;
};

void PrintTo(const PrinterFailure& test, std::ostream* out) { *out << test.name; }

class PrinterFailureTest : public ::testing::TestWithParam<PrinterFailure> {};

TEST_P(PrinterFailureTest, StopsWithTheRunTimeError) {
  const PrinterFailure& test = GetParam();
  TempDir dir;
  Prepare(dir, {{'1', "Alpha"}, {'2', "Bravo"}}, test.configLine);
  PtyOptions options = WithSpooler(dir, test.script);
  if (test.script.empty()) {
    // No spooler at all: not even the system's own lp may be found, whatever
    // this machine has installed.
    std::filesystem::remove(dir / "bin" / "lp");
    // PATH is reduced to a directory that is now empty. The DevicePathNotFound case also comes
    // through here, so its code 3 has to come from the configured path and not from a spooler.
    options.env["PATH"] = (dir / "bin").string();
  }
  // Uses a bare session because Program::List expects the closing prompt and the menu again, while
  // here the program ends during printing.
  PtySession session(dir.Path(), {"QUAV.CFG"}, options);
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  session.Send("2n");
  ASSERT_TRUE(session.WaitFor(kDestinationPrompt));
  session.Send("P");
  EXPECT_EQ(session.WaitExit(), test.code);
  // There is no "Done." and no line end before the error, so the message continues on the progress
  // line.
  EXPECT_EQ(session.Output(), kMenu + kOrderPrompt + kDestinationPrompt + "Printing Songlist...." +
                                  "Runtime error " + std::to_string(test.code) +
                                  " at PrintSongList, LPT1.\r\n");
}

// Exit statuses 1 and 3 both give 160, so the spooler's own status is not passed on. The second
// script ends without reading its input, so writing to it may fail as well; that too must end in
// the run-time error and not in death by a broken pipe signal.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFailureTest,
    ::testing::Values(PrinterFailure{"SpoolerExitsWithFailure", "cat > /dev/null\nexit 1\n", "",
                                     160},
                      PrinterFailure{"SpoolerFailsWithoutReading", "exit 3\n", "", 160},
                      PrinterFailure{"NoSpoolerOnPath", "", "", 160},
                      // A path through a file: path not found.
                      PrinterFailure{"DevicePathNotFound", "", "Printer = QUAV.CFG/lp0\n", 3}),
    [](const auto& instance) { return std::string(instance.param.name); });

// --- errors and standard output ---------------------------------------------------

struct DataFailure {
  const char* name;
  // False leaves the directory without a data file; true creates one of zero bytes, lacking even
  // the header.
  bool present;
  // Sent directly after the "2" in one go, without waiting for prompts. It holds just the keys the
  // program gets to read before it stops.
  std::string keys;
  int code;
  std::string shownBefore;  // screen text after the menu, before the error line
};

void PrintTo(const DataFailure& test, std::ostream* out) { *out << test.name; }

class DataFailureTest : public ::testing::TestWithParam<DataFailure> {};

TEST_P(DataFailureTest, StopsWithTheRunTimeError) {
  const DataFailure& test = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  if (test.present) WriteFileBytes(dir / "songs.dat", "");
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  session.Send("2" + test.keys);
  EXPECT_EQ(session.WaitExit(), test.code);
  EXPECT_EQ(session.Output(), kMenu + test.shownBefore + "Runtime error " +
                                  std::to_string(test.code) + " at PrintSongList, Songs.dat.\r\n");
}

// Repeats the opening lines that ListText builds, with terminal line ends; a change to the heading
// has to be made in both places.
const std::string kHeadingOnly =
    "\r\n\r\n  Quavrel Songlist.  Filename: Songs.dat\r\n"
    "   Song# Lvl    Title\r\n"
    "   -------------------------------------------\r\n";

// A missing file stops the program right after the order key, before the destination is asked for.
// An empty one is noticed only after the heading has been printed, in alphabetical order too,
// where the sorting line still appears first.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFailureTest,
    ::testing::Values(DataFailure{"MissingFile", false, "n", 2, kOrderPrompt},
                      DataFailure{"EmptyFileNumeric", true, "ns", 100,
                                  kOrderPrompt + kDestinationPrompt + kHeadingOnly},
                      DataFailure{"EmptyFileAlphabetical", true, "as", 100,
                                  kOrderPrompt + kSorting + kDestinationPrompt + kHeadingOnly}),
    [](const auto& instance) { return std::string(instance.param.name); });

// With 23 songs the list pauses once, after the 22nd, and goes on for one more line. The pause is
// expected in the file as well, although no terminal is attached.
TEST(ListTest, RedirectedStandardOutputGetsExactlyTheListText) {
  TempDir dir;
  std::vector<SongFixture> songs;
  std::vector<std::string> lines;
  for (int k = 1; k <= 23; ++k) {
    songs.push_back({'5', "Bonus " + std::to_string(k)});
    lines.push_back(SongLine(k, '5', "Bonus " + std::to_string(k)));
  }
  Prepare(dir, songs);
  // The keys are 2 for the list, n and s for order and destination, a blank for the one pause, x
  // for the closing prompt and 4 to exit. The shell returns the status of the last command in the
  // pipe, so the check for 0 below applies to the program.
  const std::string command = "cd '" + dir.Path().string() + "' && printf '2ns x4' | '" +
                              QUAVEDIT_BINARY + "' QUAV.CFG > out.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Written out with bare line feeds, since no terminal turns them into CR LF in a redirected
  // file.
  const std::string menu =
      "Quavrel Song Data File Utility.\n\n\n1. Add a song to Data File.\n2. Print a Songlist.\n"
      "3. Delete a song from Data File.\n4. Exit Program.\n";
  Counts counts;
  counts.bonus = 23;
  EXPECT_EQ(ReadFileBytes(dir / "out.txt"),
            menu + "Press N for numeric or A for alphabetical order\n" + kDestinationPrompt +
                ListText(lines, counts, true, "\n") + kLastPrompt + menu);
}

}  // namespace
}  // namespace quav::test
