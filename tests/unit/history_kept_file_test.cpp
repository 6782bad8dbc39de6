// The file before a change of the whole file, kept in SONGS.HIS as a file of
// its own: a second name of the file it replaced where the file system has
// hard links (no byte of it written again, the log no larger than an
// entry), a synced copy where it has none or the folder is on another one,
// and nothing of it left when it cannot be made.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "songfile/song_history.h"
#include "songfile/song_store.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/keep_header_change.h"
#include "tests/support/raised.h"
#include "tests/support/song_fixtures.h"
#include "usecases/history_steps.h"

namespace quav::test {
namespace {

const StoreLocations kLocations{"SONGS.DAT", "songs.Tmp"};
const ChangeDescription kDescription{"test", "keep the header"};

// Which file a name leads to, as the file table tells it on every system
// (Windows's stat has no inode numbers).
FileIdentity Identity(const std::string& path) {
  const int fd = SystemFiles().Open(path, O_RDONLY, 0);
  EXPECT_GE(fd, 0) << path;
  struct stat info {};
  EXPECT_EQ(SystemFiles().Fstat(fd, &info), 0) << path;
  const FileIdentity identity = SystemFiles().Identify(fd, info);
  SystemFiles().Close(fd);
  return identity;
}

// Links refused as a file system without them refuses them, or as one
// refuses a name on another.
class LinksRefused final : public ForwardingFileSystem {
 public:
  LinksRefused(FileSystem& inner, int error) : ForwardingFileSystem(inner), error_(error) {}
  int Link(const std::string&, const std::string&) override { return -error_; }

 private:
  int error_;
};

// The copy of the kept file runs out of room half way.
class KeptCopyFull final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Link(const std::string&, const std::string&) override { return -EPERM; }
  int Open(const std::string& path, int flags, mode_t mode) override {
    const int fd = inner_.Open(path, flags, mode);
    if (path.ends_with(".DAT") && path.starts_with("SONGS.HIS/")) copy_ = fd;
    return fd;
  }
  long Write(int fd, const void* buffer, std::size_t size) override {
    if (fd == copy_) return -ENOSPC;
    return inner_.Write(fd, buffer, size);
  }

 private:
  int copy_ = -1;
};

class HistoryKeptFileTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    std::vector<SongFixture> songs;
    for (int i = 1; i <= 40; ++i)
      songs.push_back({.level = '2', .title = "Kept " + std::to_string(i)});
    old_ = MakeSongFile(7, songs) + "partial";  // kept byte for byte, tail and all
    WriteFileBytes("SONGS.DAT", old_);
  }

  // The change, with SONGS.BAK kept or not.
  void Change(FileSystem& files, Backup backup = Backup::kNone) {
    KeepHeader change;
    ChangeSongFile(files, change,
                   {.locations = kLocations, .backup = backup, .description = &kDescription});
  }

  std::string old_;
};

TEST_F(HistoryKeptFileTest, IsASecondNameOfTheReplacedFileAndTheLogOnlyAnEntry) {
  const FileIdentity old = Identity("SONGS.DAT");
  Change(SystemFiles(), Backup::kKeepOld);
  const std::string kept = KeptFilePath(1);
  EXPECT_EQ(kept, "SONGS.HIS/00000001.DAT");
  EXPECT_EQ(Identity(kept), old);
  EXPECT_EQ(Identity("SONGS.BAK"), old);  // the one file under three names, then two
  EXPECT_LT(std::filesystem::file_size("SONGS.HIS/HISTORY.LOG"), 1024u);
  EXPECT_EQ(EntryNames("SONGS.HIS"), (std::set<std::string>{"HISTORY.LOG", "00000001.DAT"}));
  const HistoryStepResult undone = UndoLatestChange(SystemFiles(), kLocations, "test undo");
  ASSERT_EQ(undone.outcome, HistoryStepOutcome::kDone);
  EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == old_);
  // Written anew, never the kept file itself, which an append in place would change.
  EXPECT_NE(Identity("SONGS.DAT"), old);
  EXPECT_TRUE(ReadFileBytes(kept) == old_);
}

class KeptCopyTest : public HistoryKeptFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(KeptCopyTest, IsASyncedCopyWhereNoLinkCanBeMade) {
  LinksRefused files(SystemFiles(), GetParam());
  Change(files);
  const std::string kept = KeptFilePath(1);
  EXPECT_TRUE(ReadFileBytes(kept) == old_);
  EXPECT_NE(Identity(kept), Identity("SONGS.DAT"));
  ASSERT_EQ(UndoLatestChange(files, kLocations, "test undo").outcome, HistoryStepOutcome::kDone);
  EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == old_);
  ASSERT_EQ(RedoLatestUndone(files, kLocations, "test redo").outcome, HistoryStepOutcome::kDone);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), old_.substr(0, kSongRecordSize));
}

// FAT's refusal, and a folder on another file system than SONGS.DAT's.
INSTANTIATE_TEST_SUITE_P(Refusals, KeptCopyTest, ::testing::Values(EPERM, EXDEV),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return param.param == EPERM ? std::string("NoHardLinks")
                                                       : std::string("AnotherFileSystem");
                         });

TEST_F(HistoryKeptFileTest, ACopyThatFailsStopsTheChangeAndLeavesNoPartOfIt) {
  KeptCopyFull files(SystemFiles());
  const RunTimeError error = Raised([&] { Change(files); });
  EXPECT_EQ(error.code, 101);  // a write fault
  EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == old_);
  EXPECT_EQ(EntryNames("SONGS.HIS"), (std::set<std::string>{"HISTORY.LOG"}));
  EXPECT_EQ(UndoLatestChange(SystemFiles(), kLocations, "test undo").outcome,
            HistoryStepOutcome::kNothingToUndo);
}

TEST_F(HistoryKeptFileTest, ALinkThatFailsOtherwiseStopsTheChangeBeforeTheFileMoves) {
  LinksRefused files(SystemFiles(), EMLINK);
  Raised([&] { Change(files); });
  EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == old_);
  EXPECT_EQ(EntryNames("SONGS.HIS"), (std::set<std::string>{"HISTORY.LOG"}));
  EXPECT_EQ(UndoLatestChange(SystemFiles(), kLocations, "test undo").outcome,
            HistoryStepOutcome::kNothingToUndo);
}

// A crash between the link and the entry leaves a file no entry holds,
// perhaps at the very name the next entry takes: it is not read, and the
// next change that keeps a file removes it (or takes the name over); other
// files in the folder are the user's and stay.
TEST_F(HistoryKeptFileTest, AFileNoEntryHoldsIsIgnoredAndThenRemoved) {
  Change(SystemFiles());
  const std::string changed = ReadFileBytes("SONGS.DAT");
  // Change 2, the undo, takes the songs back by a delta; change 3 will keep
  // the file it replaces whole.
  WriteFileBytes("SONGS.HIS/00000002.DAT", "no file is kept for a delta");
  WriteFileBytes("SONGS.HIS/00000003.DAT", "left by a crash at the next change's link");
  WriteFileBytes("SONGS.HIS/00000077.DAT", "left by another");
  WriteFileBytes("SONGS.HIS/NOTES.TXT", "the user's own");
  ASSERT_EQ(UndoLatestChange(SystemFiles(), kLocations, "test undo").outcome,
            HistoryStepOutcome::kDone);
  EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == old_);
  ASSERT_EQ(RedoLatestUndone(SystemFiles(), kLocations, "test redo").outcome,
            HistoryStepOutcome::kDone);
  EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == changed);
  EXPECT_TRUE(ReadFileBytes("SONGS.HIS/00000003.DAT") == old_) << "the name taken over";
  ASSERT_EQ(UndoLatestChange(SystemFiles(), kLocations, "test undo").outcome,
            HistoryStepOutcome::kDone);
  ASSERT_TRUE(ReadFileBytes("SONGS.DAT") == old_);
  Change(SystemFiles());  // change 5
  EXPECT_EQ(EntryNames("SONGS.HIS"),
            (std::set<std::string>{"HISTORY.LOG", "00000001.DAT", "00000003.DAT", "00000005.DAT",
                                   "NOTES.TXT"}));
  EXPECT_TRUE(ReadFileBytes("SONGS.HIS/00000005.DAT") == old_);
  ASSERT_EQ(UndoLatestChange(SystemFiles(), kLocations, "test undo").outcome,
            HistoryStepOutcome::kDone);
  EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == old_);
}

}  // namespace
}  // namespace quav::test
