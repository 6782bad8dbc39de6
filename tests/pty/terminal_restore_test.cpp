// The terminal's settings after the program ends inside an operation: by a
// run-time error, by the end of its input, and by a signal while it waits for
// a key, reads a line, or pauses. They equal those from before it started.

#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kMark = 4242;
const char kMenuEnd[] = "4. Exit Program.\r\n";

// Starts at the menu with key mode on, so a restore has something to undo.
void ReachMenu(PtySession& session) {
  ASSERT_TRUE(session.WaitFor(kMenuEnd));
  ASSERT_FALSE(SameSettings(session.InitialSettings(), session.CurrentSettings()));
}

struct ErrorCase {
  const char* name;
  std::string songFile;  // empty: no SONGS.DAT
  bool present;
  const char* keys;
  int code;
  const char* line;
};
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class RunTimeErrorRestoreTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RunTimeErrorRestoreTest, RestoresTheTerminalBeforeTheErrorLine) {
  const ErrorCase& c = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  if (c.present) WriteFileBytes(dir / "SONGS.DAT", c.songFile);
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ReachMenu(session);
  session.Send(c.keys);
  EXPECT_EQ(session.WaitExit(), c.code);
  EXPECT_TRUE(SameSettings(session.InitialSettings(), session.CurrentSettings()));
  const std::string& out = session.Output();
  ASSERT_GE(out.size(), std::string(c.line).size());
  EXPECT_EQ(out.substr(out.size() - std::string(c.line).size()), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunTimeErrorRestoreTest,
    ::testing::Values(ErrorCase{"DeleteWithoutAFile", "", false, "3", 2,
                                "Runtime error 2 at DeleteSong, Songs.dat.\r\n"},
                      ErrorCase{"ListWithoutAFile", "", false, "2n", 2,
                                "Runtime error 2 at PrintSongList, Songs.dat.\r\n"},
                      ErrorCase{"AddToAnEmptyFile", "", true, "11c\rc\rt\rl\rl\rA", 100,
                                "Runtime error 100 at AddSong, SONGS.DAT.\r\n"}),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(EndOfInputRestoreTest, InputEndingInsideAnOperationEndsWithOneAndLeavesTheTerminal) {
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  const std::string songs = MakeSongFile(kMark, {{'1', "One"}});
  WriteFileBytes(dir / "SONGS.DAT", songs);
  WriteFileBytes(dir / "KEYS", "13half a clue");  // ends inside the add
  PtySession session(dir.Path(), {"QUAV.CFG"}, PtyOptions{.stdinPath = (dir / "KEYS").string()});
  EXPECT_EQ(session.WaitExit(), 1);
  EXPECT_TRUE(SameSettings(session.InitialSettings(), session.CurrentSettings()));
  EXPECT_NE(session.Output().find("Enter Song Clue."), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), songs);
}

struct SignalCase {
  const char* name;
  const char* keys;     // from the menu to where the signal comes
  const char* waitFor;  // output that shows it got there
  int signal;
  bool typed;          // Ctrl-C at the keyboard rather than kill()
  bool added = false;  // the song was on disk before the signal came
};
void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class SignalInOperationTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalInOperationTest, RestoresTheTerminalAndLeavesTheFileWhole) {
  const SignalCase& c = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  std::vector<SongFixture> fixtures;
  for (int i = 1; i <= 30; ++i) fixtures.push_back({'2', "Song " + std::to_string(i)});
  const std::string songs = MakeSongFile(kMark, fixtures);
  WriteFileBytes(dir / "SONGS.DAT", songs);
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ReachMenu(session);
  const std::size_t from = session.Output().size();
  session.Send(c.keys);
  ASSERT_TRUE(session.WaitFor(c.waitFor, 5s, from)) << session.Output().substr(from);
  if (c.typed) {
    session.Send("\x03");
  } else {
    kill(session.Pid(), c.signal);
  }
  EXPECT_EQ(session.WaitExit(), 128 + c.signal);
  EXPECT_TRUE(SameSettings(session.InitialSettings(), session.CurrentSettings()));
  const std::string now = ReadFileBytes(dir / "SONGS.DAT");
  EXPECT_EQ(now.size(), songs.size() + (c.added ? 401 : 0));
  EXPECT_EQ(now.substr(0, songs.size()), songs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalInOperationTest,
    ::testing::Values(
        SignalCase{"CtrlCAtTheLevelPrompt", "1", "5. Bonus\r\n", SIGINT, true},
        SignalCase{"CtrlCInLineInput", "13half", "half", SIGINT, true},
        SignalCase{"TermInLineInput", "13half", "half", SIGTERM, false},
        SignalCase{"HangUpAtTheConfirmation", "13c\rc\rt\rl\rl\r", "discard.\r\n", SIGHUP, false},
        SignalCase{"TermInThePauseAfterAdding", "13c\rc\rt\rl\rl\rA", "Song added to SONGS.DAT\r\n",
                   SIGTERM, false, true},
        SignalCase{"CtrlCAtTheListPause", "2ns", "<Any Key to Continue>", SIGINT, true},
        SignalCase{"HangUpInTheDeleteAnswer", "31", "delete: 1", SIGHUP, false},
        SignalCase{"TermAtTheDeleteConfirmation", "31\r", "Y/N ", SIGTERM, false}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
