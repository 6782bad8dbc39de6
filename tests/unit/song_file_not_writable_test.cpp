// quavedit's list and delete open SONGS.DAT for reading and writing, so a
// song file the user may not change stops them with access denied before
// their dialogue goes on, as it always has; quavsongs's readers need only
// the right to read it.

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "quavedit/operations.h"
#include "songfile/song_store.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/raised.h"
#include "tests/support/scripted_console.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 99;

// Refuses to open the song file for writing, as the kernel refuses a file
// without write permission to anyone but root (and tests run as root).
class NotWritableSongFile final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Open(const std::string& path, int flags, mode_t mode) override {
    const bool songFile = path.size() >= 9 && path.compare(path.size() - 9, 9, "SONGS.DAT") == 0;
    if (songFile && (flags & O_ACCMODE) != O_RDONLY) return -EACCES;
    return ForwardingFileSystem::Open(path, flags, mode);
  }
};

class SongFileNotWritableTest : public InTempDir {
 protected:
  SongFileNotWritableTest() : files_(SystemFiles()) {
    WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, {{'1', "Only Song"}}));
  }
  NotWritableSongFile files_;
};

struct MenuCase {
  const char* name;
  const char* keys;  // after the menu key
  std::function<void(Workspace&)> run;
  const char* notReached;  // text the operation must not have shown
};

TEST_F(SongFileNotWritableTest, ListAndDeleteStopWithAccessDeniedBeforeTheirDialogue) {
  const MenuCase cases[] = {
      {"list", "N", [](Workspace& w) { PrintSongList(w, ProgramTitleIndex()); },
       "Print to <S>creen"},
      {"delete", "1\rY", [](Workspace& w) { DeleteSong(w); }, "Delete a Song"},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole console(c.keys);
    Workspace workspace{console, files_, kMark, {}};
    const RunTimeError error = Raised([&] { c.run(workspace); });
    EXPECT_EQ(error.code, 5);
    EXPECT_EQ(console.Output().find(c.notReached), std::string::npos) << console.Output();
  }
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, {{'1', "Only Song"}}));
}

TEST_F(SongFileNotWritableTest, AReaderOfTheStoreNeedsOnlyTheRightToRead) {
  const std::optional<OpenedSongFile> opened = OpenSongFileForReading(files_, "read");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->wholeRecords, 2);
}

}  // namespace
}  // namespace quav::test
