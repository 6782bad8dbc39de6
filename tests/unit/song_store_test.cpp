// The song store's reading and appending in-process, on real files in a fresh
// directory: the file found once whatever its case or link, opened read-only,
// and an append that needs a header mark only for a new file.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_store.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/raised.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 77;

// Handed to AppendSong as a callback, because the song's number is settled only during the append
// and the caller cannot word the description beforehand.
ChangeDescription AnAdd(std::int32_t number) { return {"test", "add " + std::to_string(number)}; }

// Every path opened and its access mode.
class OpenRecorder final : public ForwardingFileSystem {
 public:
  OpenRecorder() : ForwardingFileSystem(SystemFiles()) {}
  int Open(const std::string& path, int flags, mode_t mode) override {
    // Recorded before the call is passed on, so an open that fails is listed too. Masking with
    // O_ACCMODE drops flags such as O_CREAT and leaves a value that can be compared with O_RDONLY.
    opened.push_back({path, flags & O_ACCMODE});
    return inner_.Open(path, flags, mode);
  }
  struct Opened {
    std::string path;
    int access;
  };
  std::vector<Opened> opened;
};

using SongStoreTest = InTempDir;

TEST_F(SongStoreTest, ReadingFindsTheFileIgnoringCaseAndOpensItReadOnly) {
  const std::string songs = MakeSongFile(kMark, {{.title = "One"}, {.title = "Two"}});
  // The two extra bytes are part of no whole record: the file still counts 3 records, the header
  // and two songs, while its size includes them.
  WriteFileBytes("songs.dat", songs + "xy");
  OpenRecorder files;
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(files, "read");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->wholeRecords, 3);
  EXPECT_EQ(opened->sizeBytes, static_cast<long long>(songs.size() + 2));
  EXPECT_EQ(opened->directory, ".");
  opened->records->Close();
  bool sawSongFile = false;
  for (const OpenRecorder::Opened& open : files.opened) {
    // Other paths may be opened along the way and are not judged. The flag makes sure the loop did
    // meet the song file, as otherwise the test would pass without checking anything.
    if (open.path != "songs.dat") continue;
    sawSongFile = true;
    EXPECT_EQ(open.access, O_RDONLY);
  }
  EXPECT_TRUE(sawSongFile);
}

TEST_F(SongStoreTest, ReadingFollowsALinkToTheFileInItsOwnDirectory) {
  std::filesystem::create_directory("game");
  WriteFileBytes("game/real.dat", MakeSongFile(kMark, {{.title = "One"}}));
  ASSERT_EQ(::symlink("game/real.dat", "SONGS.DAT"), 0);
  std::optional<OpenedSongFile> opened = OpenSongFileForReading(SystemFiles(), "read");
  ASSERT_TRUE(opened.has_value());
  EXPECT_EQ(opened->wholeRecords, 2);
  // The directory is that of the link's target, not of the link, which lies in the current
  // directory.
  EXPECT_EQ(opened->directory, "game");
}

TEST_F(SongStoreTest, NoFileIsNoneAndALinkToNothingIsCode2) {
  // This has to run before the link is made, while the directory holds nothing by that name. A
  // missing name gives an empty optional, whereas a link whose target is gone raises an error
  // carrying the location passed in.
  EXPECT_FALSE(OpenSongFileForReading(SystemFiles(), "read").has_value());
  ASSERT_EQ(::symlink("gone.dat", "SONGS.DAT"), 0);
  const RunTimeError error = Raised([] { OpenSongFileForReading(SystemFiles(), "read"); });
  EXPECT_EQ(error.code, 2);
  EXPECT_EQ(error.location, "read");
}

TEST_F(SongStoreTest, AnAppendMakesANewFileOnlyWithAMark) {
  RecordBytes song;
  EncodeSong({.level = '2', .clue = "clue", .title = "New", .lyrics = "lyrics"}, song);
  EXPECT_EQ(AppendSong(SystemFiles(), "append", std::nullopt, song, AnAdd),
            AppendResult::kNoSongFile);
  // The refused append must leave nothing behind, neither a song file nor the temporary one.
  EXPECT_FALSE(std::filesystem::exists("SONGS.DAT"));
  EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));

  EXPECT_EQ(AppendSong(SystemFiles(), "append", kMark, song, AnAdd), AppendResult::kAdded);
  // AppendSong writes the number it gave into the caller's record, so the buffer changes with each
  // call.
  EXPECT_EQ(StoredNumber(song), 1);
  // The same buffer goes in again, still holding number 1, and comes back with 2. No mark is
  // needed now that the file and its header exist.
  EXPECT_EQ(AppendSong(SystemFiles(), "append", std::nullopt, song, AnAdd), AppendResult::kAdded);
  EXPECT_EQ(StoredNumber(song), 2);
  // The mark given with the first append is still in the header after the second. The expected
  // songs name no clue or lyrics, so the match rests on the fixture's defaults for them.
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"),
            MakeSongFile(kMark, {{.level = '2', .title = "New"}, {.level = '2', .title = "New"}}));
}

}  // namespace
}  // namespace quav::test
