// A listing sent to standard output that cannot take it (a full disk) must
// not end as if it had been written.

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

// Runs the program from a shell with its keys piped in and its output sent to /dev/full, where
// writes fail for lack of space. It must exit with 101, put one line on standard error and leave
// the song file as it was. The second test plays the same keys into an ordinary file and expects
// zero and no error text, which ties the failure to the destination.
TEST(OutputFailureTest, AListingToAFullDiskIsAWriteFault) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  TempDir dir;
  WriteConfig(dir.Path(), 3);
  const std::string songs = MakeSongFile(3, {{'1', "Alpha"}, {'2', "Bravo"}});
  WriteFileBytes(dir / "SONGS.DAT", songs);
  const std::string command = "cd '" + dir.Path().string() + "' && printf '2NS x4' | '" +
                              QUAVEDIT_BINARY + "' QUAV.CFG >/dev/full 2>errors.txt";
  // The result is a wait status, so a normal exit must be confirmed before WEXITSTATUS has a
  // meaning.
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(ReadFileBytes(dir / "errors.txt"), "Runtime error 101 at standard output.\n");
  EXPECT_EQ(ReadFileBytes(dir / "SONGS.DAT"), songs);
}

TEST(OutputFailureTest, TheSameListingToAFileEndsWithZero) {
  TempDir dir;
  WriteConfig(dir.Path(), 3);
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(3, {{'1', "Alpha"}}));
  const std::string command = "cd '" + dir.Path().string() + "' && printf '2NS x4' | '" +
                              QUAVEDIT_BINARY + "' QUAV.CFG >list.txt 2>errors.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes(dir / "errors.txt"), "");
  EXPECT_NE(ReadFileBytes(dir / "list.txt").find("     1   1 Alpha\n"), std::string::npos);
}

}  // namespace
}  // namespace quav::test
