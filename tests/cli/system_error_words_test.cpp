// Real failures of the real program, each said in the system's words: a
// write to a device that is always full (ENOSPC, quavedit's 101, as a full
// disk gives it) and a read of a directory given as the import file
// (EISDIR). Failures that cannot be provoked for real here, EIO and, since
// the tests run as root, EACCES, are in unit/system_error_words_test.cpp.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

TEST(QuavsongsSystemWordsTest, RealFailuresAreSaidInTheSystemsWords) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"export", "-o", "/dev/full"}, "quavsongs: /dev/full: No space left on device\n"},
      {{"export", "--format", "jsonl", "-o", "/dev/full"},
       "quavsongs: /dev/full: No space left on device\n"},
      {{"import", "folder"}, "quavsongs: folder: Is a directory\n"},
  };
  const bool deviceFull = std::filesystem::exists("/dev/full");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    if (c.args.back() == "/dev/full" && !deviceFull) {
      ADD_FAILURE() << "no /dev/full here";
      continue;
    }
    TempDir dir;
    const std::string songs = MakeSongFile(77, {{'1', "One"}, {'2', "Two"}});
    WriteFileBytes(dir / "SONGS.DAT", songs);
    std::filesystem::create_directory(dir / "folder");
    const RunResult run = RunQuavsongs(dir.Path(), c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(SongFileBytes(dir), songs);
  }
}

}  // namespace
}  // namespace quav::test
