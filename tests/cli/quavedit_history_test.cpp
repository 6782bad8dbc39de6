// quavedit's add and delete, typed at a terminal, are in the history that
// quavsongs undoes and redoes, and the dialogue is the same byte for byte
// whether the history is kept or not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kMark = 77;

struct KeysCase {
  const char* name;
  std::string keys;     // after the menu
  std::string waitFor;  // what shows once the change is made
  std::string by;
};
void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

std::string ThreeSongs() {
  return MakeSongFile(kMark, {{'1', "Alpha"}, {'2', "Bravo"}, {'3', "Charlie"}});
}

// The whole screen of one session: the keys typed, then exit.
std::string TypeAndQuit(const TempDir& dir, const KeysCase& c) {
  PtySession session(dir.Path(), {"QUAV.CFG"});
  EXPECT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  const std::size_t start = session.Output().size();
  session.Send(c.keys);
  EXPECT_TRUE(session.WaitFor(c.waitFor, 5s, start));
  EXPECT_TRUE(session.WaitFor("4. Exit Program.\r\n", 5s, session.Output().find(c.waitFor)));
  session.Settle();
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);
  return session.Output();
}

class QuaveditHistoryTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(QuaveditHistoryTest, TheChangeIsUndoneAndRedoneAndTheScreenIsUnchanged) {
  const KeysCase& c = GetParam();
  TempDir without;
  WriteConfig(without.Path(), kMark);
  WriteFileBytes(without / "SONGS.DAT", ThreeSongs());
  const std::string screenWithout = TypeAndQuit(without, c);

  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  WriteFileBytes(dir / "SONGS.DAT", ThreeSongs());
  ASSERT_EQ(RunQuavsongs(dir.Path(), {"history", "--on"}).status, 0);
  EXPECT_EQ(TypeAndQuit(dir, c), screenWithout);
  const std::string after = SongFileBytes(dir);
  EXPECT_TRUE(after == ReadFileBytes(without / "SONGS.DAT"));
  ASSERT_NE(after, ThreeSongs());

  const RunResult listed = RunQuavsongs(dir.Path(), {"history", "--format", "jsonl"});
  EXPECT_NE(listed.out.find("\"by\":\"" + c.by + "\""), std::string::npos) << listed.out;
  const RunResult undo = RunQuavsongs(dir.Path(), {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(SongFileBytes(dir) == ThreeSongs());
  const RunResult redo = RunQuavsongs(dir.Path(), {"redo"});
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_TRUE(SongFileBytes(dir) == after);
}

INSTANTIATE_TEST_SUITE_P(Keys, QuaveditHistoryTest,
                         ::testing::Values(KeysCase{"Add", "12clue\r\rDelta\rla\r\rA",
                                                    "Song added to SONGS.DAT", "quavedit add"},
                                           KeysCase{"Delete", "32\rY", "Done.", "quavedit delete"}),
                         [](const ::testing::TestParamInfo<KeysCase>& param) {
                           return param.param.name;
                         });

// A delete whose number no song has drops nothing, yet rewrites the file
// renumbered by position, as quavedit always has, with the same dialogue.
// Only when that changed a byte (numbers out of place, a partial record
// dropped) is it a change in the history; otherwise the undo that follows
// takes back the change before it, as if the delete had not been typed.
TEST(QuaveditHistoryDeleteTest, ADeleteOfNoSongIsRecordedOnlyWhenTheFileChanged) {
  struct Case {
    const char* name;
    std::string file;
    bool changes;
  };
  std::vector<SongFixture> misnumbered = {{'1', "Alpha"}, {'2', "Bravo"}, {'3', "Charlie"}};
  misnumbered[1].number = 7;
  const std::vector<Case> cases = {
      {"in order", ThreeSongs(), false},
      {"numbered out of place", MakeSongFile(kMark, misnumbered), true},
      {"a partial record at the end", ThreeSongs() + std::string(20, 'x'), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteConfig(dir.Path(), kMark);
    WriteFileBytes(dir / "SONGS.DAT", c.file);
    ASSERT_EQ(RunQuavsongs(dir.Path(), {"history", "--on"}).status, 0);
    // In a tidy file, a change first, for the undo to reach past the delete.
    if (!c.changes) {
      ASSERT_EQ(RunQuavsongs(dir.Path(), {"set", "1", "--title", "Set First"}).status, 0);
    }
    const std::string before = SongFileBytes(dir);
    const std::string screen = TypeAndQuit(dir, {"Delete 9", "39\rY", "Done.", "quavedit delete"});
    EXPECT_NE(screen.find("Deleting song # 9 from SONGS.DAT.....Done.\r\n"), std::string::npos)
        << screen;
    EXPECT_EQ(SongFileBytes(dir) != before, c.changes);
    const RunResult listed = RunQuavsongs(dir.Path(), {"history", "--format", "jsonl"});
    EXPECT_EQ(listed.out.find("quavedit delete") != std::string::npos, c.changes) << listed.out;
    ASSERT_EQ(RunQuavsongs(dir.Path(), {"undo"}).status, 0);
    EXPECT_TRUE(SongFileBytes(dir) == c.file);
  }
}

}  // namespace
}  // namespace quav::test
