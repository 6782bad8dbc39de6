// The song list's text, written to a scripted console from hand-built files.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "platform/files/file_system.h"
#include "quavedit/operations.h"
#include "quavedit/title_index.h"
#include "tests/support/files.h"
#include "tests/support/raised.h"
#include "tests/support/scripted_console.h"
#include "tests/support/song_fixtures.h"

namespace quav {
namespace {

using test::SongFixture;

constexpr std::int32_t kMark = 4660;

// The heading spells the name Songs.dat whatever the file on disk is called; the tests create it
// as SONGS.DAT or songs.dat.
const std::string kHeading =
    "\n"
    "\n"
    "  Quavrel Songlist.  Filename: Songs.dat\n"
    "   Song# Lvl    Title\n"
    "   -------------------------------------------\n";

// Arguments follow the level digits '1' to '5'. Levels 3, 1, 5 and 3 therefore make Report(1, 0,
// 2, 0, 1).
std::string Report(int beginner, int intermediate, int advanced, int expert, int bonus) {
  return "\n"
         "   -------------------------------------------\n"
         "     Report:  Number of songs in each level.\n"
         "                 Beginner: " +
         std::to_string(beginner) + "\n" +
         "             Intermediate: " + std::to_string(intermediate) + "\n" +
         "                 Advanced: " + std::to_string(advanced) + "\n" +
         "                   Expert: " + std::to_string(expert) + "\n" +
         "                    Bonus: " + std::to_string(bonus) + "\n";
}

const std::string kOrderPrompt = "Press N for numeric or A for alphabetical order\n";
const std::string kDestinationPrompt = "Print to <S>creen or <P>rinter? <S/P> ";
const std::string kLastPrompt = "        <Any key to Continue>";

// Runs each test in a fresh current directory, where the data file is looked for.
class PrintSongListTest : public ::testing::Test {
 protected:
  // dir_ is declared before previous_, so the new directory exists by the time this body makes it
  // current.
  PrintSongListTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.Path());
  }
  // Members are destroyed after this body, so the process has already left the directory when dir_
  // goes away.
  ~PrintSongListTest() override { std::filesystem::current_path(previous_); }

  void WriteSongs(const std::vector<SongFixture>& songs) {
    test::WriteFileBytes(dir_ / "SONGS.DAT", test::MakeSongFile(kMark, songs));
  }

  // Lists with the scripted keys and returns everything the console got.
  std::string List(const std::string& keys) {
    ScriptedConsole console(keys);
    Workspace workspace{console, SystemFiles(), kMark, {}};
    PrintSongList(workspace, ProgramTitleIndex());
    // A key left over means the listing asked fewer questions than the test scripted, so the
    // number of prompts and pauses is checked along with the text.
    EXPECT_EQ(console.KeysLeft(), 0u);
    return console.Output();
  }

  // The run-time error a listing stops with, and what the console had by then.
  RunTimeError ListFailing(const std::string& keys, std::string& output) {
    ScriptedConsole console(keys);
    Workspace workspace{console, SystemFiles(), kMark, {}};
    // Leftover keys are not checked here, since the error may come before all of them are read.
    const RunTimeError error = test::Raised([&] { PrintSongList(workspace, ProgramTitleIndex()); });
    output = console.Output();
    return error;
  }

  test::TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(PrintSongListTest, NumericOrderOnTheScreen) {
  WriteSongs({{'3', "Four Seasons"}, {'1', "Yesterday"}, {'5', ""}, {'3', "Zebra Song"}});
  // Small letters answer the prompts as well as capitals do, and the x answers the final any-key
  // prompt.
  EXPECT_EQ(List("nsx"), kOrderPrompt + kDestinationPrompt + kHeading +
                             "     1   3 Four Seasons\n"
                             "     2   1 Yesterday\n"
                             "     3   5 \n"
                             "     4   3 Zebra Song\n" +
                             Report(1, 0, 2, 0, 1) + kLastPrompt);
}

TEST_F(PrintSongListTest, HeaderOnlyListsNothingAndCountsZero) {
  WriteSongs({});
  // Both orders must cope with no records: the alphabetical one still announces its sort, and both
  // still print a full report of zeros.
  EXPECT_EQ(List("NSx"),
            kOrderPrompt + kDestinationPrompt + kHeading + Report(0, 0, 0, 0, 0) + kLastPrompt);
  EXPECT_EQ(List("ASx"), kOrderPrompt + "sorting songlist....\n" + kDestinationPrompt + kHeading +
                             Report(0, 0, 0, 0, 0) + kLastPrompt);
}

TEST_F(PrintSongListTest, AlphabeticalOrderFollowsStoredTitlesWithOwnNumbers) {
  // Capitals sort before small letters in stored form. The exchange procedure
  // leaves the two equal titles the other way round from file order.
  WriteSongs({{'1', "Gamma"}, {'2', "Gamma"}, {'4', "Alpha"}, {'2', "beta"}});
  // The number beside a title is the record's own, not its place in the list: Alpha comes first
  // but keeps 3. The two Gammas appear as 2, then 1, so a stable sort in place of the exchange
  // procedure would fail here.
  EXPECT_EQ(List("aSx"), kOrderPrompt + "sorting songlist....\n" + kDestinationPrompt + kHeading +
                             "     3   4 Alpha\n"
                             "     2   2 Gamma\n"
                             "     1   1 Gamma\n"
                             "     4   2 beta\n" +
                             Report(1, 2, 0, 1, 0) + kLastPrompt);
}

TEST_F(PrintSongListTest, AlphabeticalOrderListsEveryRecordOnceInADamagedFile) {
  // Numbers that do not match positions: each record is still listed once.
  WriteSongs(
      {{'1', "Bravo", "c", "l", 3}, {'2', "Charlie", "c", "l", 3}, {'3', "Alpha", "c", "l", 900}});
  // The last fixture field is the number stored in the record. Two records claim 3 and one claims
  // 900, so looking titles up by stored number would repeat or lose songs; the list must go by
  // position and only print the number.
  EXPECT_EQ(List("ASx"), kOrderPrompt + "sorting songlist....\n" + kDestinationPrompt + kHeading +
                             "     900 3 Alpha\n"
                             "     3   1 Bravo\n"
                             "     3   2 Charlie\n" +
                             Report(1, 1, 1, 0, 0) + kLastPrompt);
}

TEST_F(PrintSongListTest, MissingFileStopsWithTwoBeforeTheDestinationPrompt) {
  std::string output;
  // The S is scripted but never reached, because the file is opened between the order key and the
  // destination prompt.
  const RunTimeError error = ListFailing("NS", output);
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(error.location, "PrintSongList, Songs.dat");
  EXPECT_EQ(output, kOrderPrompt);
}

TEST_F(PrintSongListTest, EmptyFileStopsWithOneHundredAtTheHeaderRead) {
  test::WriteFileBytes(dir_ / "songs.dat", "");
  // Opening succeeds here, so both prompts and the heading are already out when the header read
  // fails. Only the end of the output is compared, because the two orders differ in what comes
  // before the heading.
  for (const std::string keys : {"NS", "AS"}) {
    std::string output;
    const RunTimeError error = ListFailing(keys, output);
    EXPECT_EQ(error.code, 100) << keys;
    EXPECT_EQ(error.location, "PrintSongList, Songs.dat");
    EXPECT_TRUE(output.ends_with(kHeading)) << keys;
  }
}

TEST_F(PrintSongListTest, AFileBeyondTheLargestListsItsFirstSongsAndSaysSo) {
  // One song more than the 32767 that can be listed.
  std::vector<SongFixture> songs(kMaxSongs + 1, SongFixture{'2', "Same"});
  WriteSongs(songs);
  // The screen pauses once for every full 22 songs: 32767 / 22 gives 1489 pauses, with 9 songs
  // after the last. List fails if this count is too high, as keys would be left over.
  const std::string pauses((kMaxSongs / 22), ' ');
  for (const std::string order : {"N", "A"}) {
    const std::string output = List(order + "S" + pauses + "x");
    const std::string note =
        "SONGS.DAT holds more than 32767 songs: only the first 32767 are listed.\n";
    EXPECT_TRUE(output.ends_with(Report(0, kMaxSongs, 0, 0, 0) + note + kLastPrompt)) << order;
    // The number is padded to four columns, so a five-digit one runs straight into the level:
    // 32767 followed by level 2 reads 327672.
    EXPECT_NE(output.find("     327672 Same\n"), std::string::npos) << order;
    // The extra record would carry this number, so its absence shows that the list stopped in
    // time.
    EXPECT_EQ(output.find("32768"), std::string::npos) << order;
  }
}

}  // namespace
}  // namespace quav
