// Alt with a key, as a terminal sends it (ESC, then the key), through the real
// program: a two-code key that no prompt takes for its letter or digit.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/pty_session.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kMark = 4242;
constexpr std::string_view kAddPrompt = "Press A to add this song or D to discard.\r\n";

std::vector<SongFixture> TwoSongs() {
  return {{'1', "First Light", "a clue", "some words"}, {'4', "Second Wind", "clue", "words"}};
}

TEST(AltKeysTest, AltAAndAltDAtTheAddQuestionDoNothingAndPlainAAdds) {
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  const std::string before = MakeSongFile(kMark, TwoSongs());
  WriteFileBytes(dir / "SONGS.DAT", before);
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  session.Send("1");
  ASSERT_TRUE(session.WaitFor("5. Bonus\r\n"));
  // The level, then two clue lines, the title and two lyrics lines.
  session.Send("3clue one\rclue two\rThird Song\rlyrics one\rlyrics two\r");
  ASSERT_TRUE(session.WaitFor(kAddPrompt));
  session.Settle();
  const std::string atPrompt = session.Output();
  ASSERT_TRUE(atPrompt.ends_with(kAddPrompt));

  // Each is one write, so ESC and its key arrive together as a terminal sends them.
  for (std::string_view alt : {"\x1b"
                               "a",
                               "\x1b"
                               "A",
                               "\x1b"
                               "d",
                               "\x1b"
                               "D"})
    session.Send(alt);
  session.Settle(300ms);
  EXPECT_EQ(session.Output(), atPrompt);  // nothing written: the question still waits
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), before);

  session.Send("A");
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n", 5s, atPrompt.size()));
  session.Settle();
  EXPECT_EQ(session.Output(), atPrompt + "Song added to SONGS.DAT\r\n" + kMenu);
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);

  std::vector<SongFixture> three = TwoSongs();
  three.push_back({'3', "Third Song", "clue one clue two", "lyrics one lyrics two"});
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), MakeSongFile(kMark, three));
}

TEST(AltKeysTest, AltWithTheMenuDigitsDoesNothing) {
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  session.Settle();
  // Alt+1 to Alt+4 give 0 then 120 to 123 ("x" to "{"), and Alt with a
  // punctuation key 0 then 255: none of them is a menu choice, where ESC
  // then "4" taken as two keys would end the program.
  for (std::string_view alt : {"\x1b"
                               "1",
                               "\x1b"
                               "2",
                               "\x1b"
                               "3",
                               "\x1b"
                               "4",
                               "\x1b.", "\x1b "}) {
    session.Send(alt);
  }
  session.Settle(300ms);
  EXPECT_EQ(session.Output(), kMenu);
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Output(), kMenu);
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.DAT"));
}

}  // namespace
}  // namespace quav::test
