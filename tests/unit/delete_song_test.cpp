// DeleteSong in-process: the file work under injected faults, its durability
// order and its cost.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors/run_time_error.h"
#include "quavedit/operations.h"
#include "songfile/song_history.h"
#include "songfile/song_record.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/raised.h"
#include "tests/support/scripted_console.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"
#include "usecases/history_steps.h"

namespace quav::test {
namespace {

// Goes both into the files the tests build and into the Workspace that DeleteSong gets, so the two
// agree.
constexpr std::int32_t kMark = 7;

// Makes songs whose levels cycle through '1' to '5', beginning with '2', and whose titles carry
// their position. A shorter list is the start of a longer one, so Songs(3) is also what remains of
// Songs(4) once its last song is deleted.
std::vector<SongFixture> Songs(std::size_t count) {
  std::vector<SongFixture> songs;
  for (std::size_t i = 1; i <= count; ++i) {
    songs.push_back({static_cast<char>('1' + i % 5), "Song " + std::to_string(i)});
  }
  return songs;
}

// Takes the list by value, leaving the caller's as it was. The number counts from 1, as in the
// dialogue, and must lie between 1 and the size of the list; 0 or more than the size would erase
// outside it.
std::vector<SongFixture> Without(std::vector<SongFixture> songs, std::size_t number) {
  songs.erase(songs.begin() + static_cast<long>(number - 1));
  return songs;
}

class DeleteSongTest : public InTempDir {
 protected:
  DeleteSongTest() : faulty_(SystemFiles()) {}

  void Prepare(const std::string& bytes) {
    std::filesystem::remove("songs.Tmp");
    WriteFileBytes("SONGS.DAT", bytes);
    faulty_.ClearFaults();
    faulty_.ResetCounts();
  }
  // Menu key 3 has been taken by the loop; these are the keys after it.
  void Run(std::string_view keys) {
    ScriptedConsole console(keys);
    Workspace workspace{console, faulty_, kMark, {}};
    DeleteSong(workspace);
    output_ = console.Output();
  }
  RunTimeError RunExpectingError(std::string_view keys) {
    return test::Raised([&] { Run(keys); });
  }
  // Which fsync is the directory's after the rename, counted in a clean run
  // of `keys` on `bytes`: before the rename come songs.Tmp's and those of the
  // history's entry, which is on disk before the new file takes effect.
  long DirectorySyncAfterRename(const std::string& bytes, std::string_view keys) {
    Prepare(bytes);
    Run(keys);
    const std::vector<FileCall>& trace = faulty_.Trace();
    const auto rename = std::find(trace.begin(), trace.end(), FileCall::kRename);
    EXPECT_NE(rename, trace.end());
    std::filesystem::remove_all("SONGS.HIS");
    return static_cast<long>(std::count(trace.begin(), rename, FileCall::kFsync)) + 1;
  }

  FaultyFileSystem faulty_;
  std::string output_;
};

TEST_F(DeleteSongTest, WriteFailureMidwayLeavesOriginalAndNoPartialRecord) {
  // Large enough that songs.Tmp is written in several buffered writes.
  const std::string original = MakeSongFile(kMark, Songs(6000));
  Prepare(original);
  faulty_.ShortenWrite(2, 1000, ENOSPC);
  const RunTimeError error = RunExpectingError("17\rY");
  EXPECT_EQ(error.code, 101);
  EXPECT_EQ(error.location, "DeleteSong, songs.Tmp");
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), original);
  const std::string temp = ReadFileBytes("songs.Tmp");  // stays behind
  EXPECT_GT(temp.size(), 0u);
  // The failed write may stop in the middle of a record, yet what stays on disk must be a whole
  // number of them.
  EXPECT_EQ(temp.size() % kSongRecordSize, 0u);
  EXPECT_EQ(output_, "");  // not reached: the error ended the run
}

TEST_F(DeleteSongTest, TempFileIsSyncedBeforeTheRenameAndTheDirectoryAfter) {
  Prepare(MakeSongFile(kMark, Songs(3)));
  Run("1\rY");
  const std::vector<FileCall>& trace = faulty_.Trace();
  const auto rename = std::find(trace.begin(), trace.end(), FileCall::kRename);
  ASSERT_NE(rename, trace.end());
  EXPECT_EQ(std::count(trace.begin(), trace.end(), FileCall::kRename), 1);
  // The search ends at the rename and returns that position when it finds nothing, so being
  // unequal to it means an fsync came earlier. The next line looks for another one from the rename
  // onwards.
  EXPECT_NE(std::find(trace.begin(), rename, FileCall::kFsync), rename);
  EXPECT_NE(std::find(rename, trace.end(), FileCall::kFsync), trace.end());
  EXPECT_EQ(faulty_.Calls(FileCall::kUnlink), 0);  // no erase of the data file first
}

TEST_F(DeleteSongTest, FailedRenameKeepsOriginalAndCompleteTempFile) {
  const std::string original = MakeSongFile(kMark, Songs(4));
  Prepare(original);
  faulty_.FailCall(FileCall::kRename, 1, EACCES);
  std::vector<std::string> notices;
  SetHistoryNoticeSink([&](const std::string& line) { notices.push_back(line); });
  const RunTimeError error = RunExpectingError("4\rY");
  SetHistoryNoticeSink({});
  EXPECT_EQ(error.code, 5);
  // The failure is the one thing told: the history's entry for the change
  // that did not take effect is left out without a notice of its own.
  EXPECT_EQ(notices, std::vector<std::string>{});
  SongHistory history(SystemFiles(), "SONGS.HIS");
  history.Load();
  EXPECT_TRUE(history.Entries().empty());
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), original);
  EXPECT_EQ(ReadFileBytes("songs.Tmp"), MakeSongFile(kMark, Songs(3)));
}

TEST_F(DeleteSongTest, DirectorySyncFailureIsAWriteFaultAfterTheReplacement) {
  const long directorySync = DirectorySyncAfterRename(MakeSongFile(kMark, Songs(4)), "1\rY");
  Prepare(MakeSongFile(kMark, Songs(4)));
  faulty_.FailCall(FileCall::kFsync, directorySync, EIO);
  const RunTimeError error = RunExpectingError("1\rY");
  EXPECT_EQ(error.code, 101);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, Without(Songs(4), 1)));
}

TEST_F(DeleteSongTest, DirectoryThatCannotBeSyncedIsNoFailure) {
  const long directorySync = DirectorySyncAfterRename(MakeSongFile(kMark, Songs(4)), "1\rY");
  Prepare(MakeSongFile(kMark, Songs(4)));
  faulty_.FailCall(FileCall::kFsync, directorySync, EINVAL);
  Run("1\rY");
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, Without(Songs(4), 1)));
  EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));
}

TEST_F(DeleteSongTest, LargestFileIsReadAndWrittenInFewCalls) {
  std::string file = MakeSongFile(kMark, {});
  RecordBytes song = EncodeSongRecord(MakeSong({'2', "Same"}, 0));
  for (std::int32_t number = 1; number <= kMaxSongs; ++number) {
    SetStoredNumber(song, static_cast<std::int16_t>(number));
    file.append(reinterpret_cast<const char*>(song.data()), song.size());
  }
  Prepare(file);
  Run("32767\rY");
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), file.substr(0, file.size() - kSongRecordSize));
  // 13 MB each way; one call per record would be 32768 each. The history
  // reads the file before and the file after once more each to record the
  // change, 1024 records a read: 32 reads each.
  EXPECT_LT(faulty_.Calls(FileCall::kRead), 40 + 2 * 32);
  EXPECT_LT(faulty_.Calls(FileCall::kWrite), 40);
}

TEST_F(DeleteSongTest, InputThatEndsInTheDialogueWritesNothing) {
  const std::string original = MakeSongFile(kMark, Songs(2));
  // The keys run out while the number is being typed, at the Y/N question, and after a number that
  // is out of range.
  for (const char* keys : {"1", "1\r", "0\r"}) {
    SCOPED_TRACE(keys);
    Prepare(original);
    EXPECT_THROW(Run(keys), EndOfInput);
    EXPECT_EQ(ReadFileBytes("SONGS.DAT"), original);
    EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));
  }
}

TEST_F(DeleteSongTest, DialogueWithoutEcho) {
  Prepare(MakeSongFile(kMark, Songs(2)));
  // 0 is refused and 2 taken, then 'z' is passed over and a small 'y' accepted. None of these keys
  // may show up in the output.
  ScriptedConsole console("0\r2\rzy");
  Workspace workspace{console, faulty_, kMark, {}};
  DeleteSong(workspace);
  EXPECT_EQ(console.Output(),
            "Delete a Song From SONGS.DAT\n"
            "There are 2 songs in SONGS.DAT numbered 1 to 2\n"
            "Enter the number of the song you wish to delete: "
            "Delete Song # 2.  Are you sure? Y/N \n"
            "Deleting song # 2 from SONGS.DAT.....Done.\n");
  EXPECT_EQ(console.TotalPauseMs(), 1000);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

// A delete that leaves SONGS.DAT empty (its only bytes a partial record),
// then another program writing songs there: the next change lists them as
// added to the empty file, in a history that reads back whole and undoes
// all the way to it.
TEST_F(DeleteSongTest, SongsWrittenOverAnEmptiedFileAreListedInAHistoryThatStaysWhole) {
  Prepare("x");
  Run("00\rY");
  ASSERT_EQ(ReadFileBytes("SONGS.DAT"), "");
  const std::string two = MakeSongFile(kMark, Songs(2));
  WriteFileBytes("SONGS.DAT", two);
  std::vector<std::string> notices;
  SetHistoryNoticeSink([&](const std::string& line) { notices.push_back(line); });
  Run("1\rY");
  SettleSongHistory(SystemFiles());  // reads the listing back
  SetHistoryNoticeSink({});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("(added songs 0 to 2) took effect but was not listed"),
            std::string::npos)
      << notices[0];
  EXPECT_FALSE(std::filesystem::exists("SONGS.H01"));
  const StoreLocations locations{"SONGS.DAT", "songs.Tmp"};
  EXPECT_EQ(UndoLatestChange(SystemFiles(), locations, "test undo").outcome,
            HistoryStepOutcome::kDone);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), two);
  EXPECT_EQ(UndoLatestChange(SystemFiles(), locations, "test undo").outcome,
            HistoryStepOutcome::kDone);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), "");
}

}  // namespace
}  // namespace quav::test
