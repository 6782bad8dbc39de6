// The disks the crash file system builds: over many seeds, exactly the ones a
// power cut could leave, each of them seen, and nothing else.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/crash_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"

namespace quav::test {
namespace {

// The tests below compare whole sets of disks, so each possible disk has to turn up for at least
// one seed from 0 to 199. The largest set expected has four.
constexpr int kSeeds = 200;

// Each disk over the seeds, as "folder/;" for every folder, then
// "name=bytes;" for every file.
std::set<std::string> Disks(const CrashFileSystem& files) {
  std::set<std::string> disks;
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    const DiskAfterPowerCut disk = files.PowerCutDisk(seed);
    std::string text;
    for (const std::string& folder : disk.folders) text += folder + "/;";
    for (const auto& [name, id] : disk.names) text += name + "=" + disk.files.at(id) + ";";
    disks.insert(text);
  }
  return disks;
}

void WriteAll(FileSystem& files, int fd, const std::string& bytes) {
  // A short write fails here too. ASSERT_EQ returns from this helper only, so the calling test
  // goes on after a failure.
  ASSERT_EQ(files.Write(fd, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
}

class CrashFileSystemTest : public InTempDir {};

TEST_F(CrashFileSystemTest, AnUnsyncedRenameIsDoneOrLeavesBothNames) {
  WriteFileBytes("a", "new");
  WriteFileBytes("b", "old");
  // Files written before this object is made count as already on the disk; only calls made through
  // it can be lost.
  CrashFileSystem files(SystemFiles());
  ASSERT_EQ(files.Rename("a", "b"), 0);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"a=new;b=old;", "b=new;"}));

  // A rename changes the directory, so it is the directory that has to be synced; after that the
  // disk with both names is no longer possible.
  const int dir = files.Open(".", O_RDONLY | O_DIRECTORY, 0);
  ASSERT_EQ(files.Fsync(dir), 0);
  files.Close(dir);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"b=new;"}));
}

void SyncFolder(FileSystem& files, const char* path) {
  const int dir = files.Open(path, O_RDONLY | O_DIRECTORY, 0);
  ASSERT_GE(dir, 0) << path;
  ASSERT_EQ(files.Fsync(dir), 0);
  files.Close(dir);
}

// A file made in a new folder is on the disk once its own sync, its
// folder's and the folder's own entry in the directory have all landed.
TEST_F(CrashFileSystemTest, AFileInANewFolderNeedsTheSyncOfEachFolderOnTheWay) {
  CrashFileSystem files(SystemFiles());
  ASSERT_EQ(files.MakeDirectory("d", 0777), 0);
  const int fd = files.Open("d/f", O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  WriteAll(files, fd, "x");
  ASSERT_EQ(files.Fsync(fd), 0);
  files.Close(fd);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"", "d/;", "d/;d/f=x;"}));
  SyncFolder(files, "d");
  EXPECT_EQ(Disks(files), (std::set<std::string>{"", "d/;d/f=x;"}));
  SyncFolder(files, ".");
  EXPECT_EQ(Disks(files), (std::set<std::string>{"d/;d/f=x;"}));
  EXPECT_EQ(files.MakeDirectory("d", 0777), -EEXIST);
}

TEST_F(CrashFileSystemTest, AFolderRenamedTakesWhatItHoldsAndIsRestoredSo) {
  std::filesystem::create_directory("h");
  WriteFileBytes("h/f", "1");
  CrashFileSystem files(SystemFiles());
  ASSERT_EQ(files.Rename("h", "g"), 0);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"h/;h/f=1;", "g/;g/f=1;"}));
  DiskAfterPowerCut renamed;
  for (std::uint64_t seed = 0; seed < kSeeds && renamed.folders.empty(); ++seed) {
    const DiskAfterPowerCut disk = files.PowerCutDisk(seed);
    if (disk.folders.contains("g")) renamed = disk;
  }
  CrashFileSystem::Restore(renamed);
  EXPECT_EQ(EntryNames("."), (std::set<std::string>{"g"}));
  EXPECT_EQ(ReadFileBytes("g/f"), "1");
}

// A second name in a folder for a file of the directory: the folder's sync
// makes it durable, and one file stays one file.
TEST_F(CrashFileSystemTest, ALinkIntoAFolderLandsByThatFoldersSync) {
  WriteFileBytes("a", "x");
  std::filesystem::create_directory("d");
  CrashFileSystem files(SystemFiles());
  ASSERT_EQ(files.Link("a", "d/b"), 0);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"d/;a=x;", "d/;a=x;d/b=x;"}));
  SyncFolder(files, ".");
  EXPECT_EQ(Disks(files), (std::set<std::string>{"d/;a=x;", "d/;a=x;d/b=x;"}));
  SyncFolder(files, "d");
  EXPECT_EQ(Disks(files), (std::set<std::string>{"d/;a=x;d/b=x;"}));
  const DiskAfterPowerCut disk = files.PowerCutDisk(1);
  EXPECT_EQ(disk.names.at("a"), disk.names.at("d/b"));
}

TEST_F(CrashFileSystemTest, LinksRefusedAsAFileSystemWithoutThemRefusesThem) {
  WriteFileBytes("a", "x");
  CrashFileSystem files(SystemFiles());
  files.RefuseHardLinks(EPERM);
  EXPECT_EQ(files.Link("a", "b"), -EPERM);
  EXPECT_FALSE(std::filesystem::exists("b"));
  EXPECT_EQ(Disks(files), (std::set<std::string>{"a=x;"}));
}

TEST_F(CrashFileSystemTest, AnUnsyncedOverwriteLandsSectorBySector) {
  WriteFileBytes("f", std::string(1024, 'o'));
  CrashFileSystem files(SystemFiles());
  const int fd = files.Open("f", O_RDWR, 0);
  WriteAll(files, fd, std::string(1024, 'n'));
  const std::string o(512, 'o');
  const std::string n(512, 'n');
  // The 1024 bytes are two sectors of 512, and each lands or not on its own: 2 x 2 = 4 disks.
  EXPECT_EQ(Disks(files), (std::set<std::string>{"f=" + o + o + ";", "f=" + o + n + ";",
                                                 "f=" + n + o + ";", "f=" + n + n + ";"}));
  // Syncing the file alone is enough, because the name f was on the disk from the start.
  ASSERT_EQ(files.Fsync(fd), 0);
  files.Close(fd);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"f=" + n + n + ";"}));
}

TEST_F(CrashFileSystemTest, AnUnsyncedAppendLeavesTheSectorsThatLandedInOrder) {
  WriteFileBytes("f", "head");
  CrashFileSystem files(SystemFiles());
  const int fd = files.Open("f", O_RDWR, 0);
  ASSERT_EQ(files.Seek(fd, 0, SEEK_END), 4);
  // Bytes 4 to 1023 are written: 508 fill up the sector that holds "head", and 512 make the second
  // one.
  WriteAll(files, fd, std::string(1020, 'n'));
  // Closing syncs nothing: all three outcomes are still open after it.
  files.Close(fd);
  // No bytes past the end that were never written: the file grows by whole
  // sectors from its first one, or not at all.
  EXPECT_EQ(Disks(files), (std::set<std::string>{"f=head;", "f=head" + std::string(508, 'n') + ";",
                                                 "f=head" + std::string(1020, 'n') + ";"}));
}

TEST_F(CrashFileSystemTest, EachUnsyncedNameOfASyncedFileStandsOrNot) {
  CrashFileSystem files(SystemFiles());
  const int fd = files.Open("t", O_RDWR | O_CREAT | O_EXCL, 0644);
  WriteAll(files, fd, "data");
  ASSERT_EQ(files.Fsync(fd), 0);
  files.Close(fd);
  // The directory is not synced in this test, so t and n stand or fall separately. The empty disk
  // is the one where the removal of t landed and the link n did not.
  ASSERT_EQ(files.Link("t", "n"), 0);
  ASSERT_EQ(files.Unlink("t"), 0);
  // The file's bytes are synced, its names are not: any of them may stand.
  EXPECT_EQ(Disks(files), (std::set<std::string>{"", "t=data;", "n=data;", "n=data;t=data;"}));
}

#ifdef O_TMPFILE
TEST_F(CrashFileSystemTest, AFileWithoutANameIsLostUnlessItsLinkIsSynced) {
  CrashFileSystem files(SystemFiles());
  const int fd = files.Open(".", O_TMPFILE | O_RDWR, 0644);
  ASSERT_GE(fd, 0);
  WriteAll(files, fd, "data");
  ASSERT_EQ(files.Fsync(fd), 0);
  // Synced bytes that no name leads to are gone with the power.
  EXPECT_EQ(Disks(files), (std::set<std::string>{""}));

  ASSERT_EQ(files.LinkOpenFile(fd, "t"), 0);
  // The running system sees the name at once, while the disk may still lack it until the directory
  // is synced.
  EXPECT_EQ(ReadFileBytes("t"), "data");
  EXPECT_EQ(Disks(files), (std::set<std::string>{"", "t=data;"}));
  const int dir = files.Open(".", O_RDONLY | O_DIRECTORY, 0);
  ASSERT_EQ(files.Fsync(dir), 0);
  files.Close(dir);
  files.Close(fd);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"t=data;"}));
}

TEST_F(CrashFileSystemTest, UnsyncedWritesToAFileWithoutANameMayBeLostAfterItsLink) {
  CrashFileSystem files(SystemFiles());
  const int fd = files.Open(".", O_TMPFILE | O_RDWR, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(files.LinkOpenFile(fd, "t"), 0);
  const int dir = files.Open(".", O_RDONLY | O_DIRECTORY, 0);
  ASSERT_EQ(files.Fsync(dir), 0);
  files.Close(dir);
  // The name is synced before these bytes are written, so t is sure to be there, either empty or
  // with all four bytes.
  WriteAll(files, fd, "data");
  files.Close(fd);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"t=;", "t=data;"}));
}
#endif

TEST_F(CrashFileSystemTest, TheCrashPointThrowsAndLaterCallsDoNothing) {
  WriteFileBytes("f", "kept");
  CrashFileSystem files(SystemFiles());
  // Calls count from 1: the Open below is call 1 and the Write is call 2, which throws before any
  // byte reaches the file.
  files.CrashAt(2);
  const int fd = files.Open("f", O_RDWR, 0);
  ASSERT_GE(fd, 0);
  EXPECT_THROW(files.Write(fd, "lost", 4), PowerCut);
  EXPECT_TRUE(files.Crashed());
  EXPECT_EQ(files.Unlink("f"), -EIO);
  files.Close(fd);
  EXPECT_EQ(ReadFileBytes("f"), "kept");
  EXPECT_EQ(Disks(files), (std::set<std::string>{"f=kept;"}));
}

// Windows's rules: what is refused while a file is open, and that each
// refusal ends with the last close (or, for POSIX, never happens).
TEST_F(CrashFileSystemTest, WindowsRefusesToReplaceOrForgetAnOpenFile) {
  for (const FileRules rules : {FileRules::kPosix, FileRules::kWindows}) {
    const bool windows = rules == FileRules::kWindows;
    SCOPED_TRACE(windows ? "Windows" : "POSIX");
    WriteFileBytes("old", "o");
    WriteFileBytes("new", "n");
    WriteFileBytes("gone", "g");
    {
      CrashFileSystem files(SystemFiles(), rules);
      const int old = files.Open("old", O_RDONLY, 0);
      const int gone = files.Open("gone", O_RDONLY, 0);
      ASSERT_GE(old, 0);
      ASSERT_GE(gone, 0);
      EXPECT_EQ(files.Rename("new", "old"), windows ? -EBUSY : 0);
      // Removed while open: under Windows the name stays and refuses every
      // call until the last handle goes.
      EXPECT_EQ(files.Unlink("gone"), 0);
      EXPECT_EQ(std::filesystem::exists("gone"), windows);
      struct stat info {};
      EXPECT_EQ(files.Lstat("gone", &info), windows ? -EACCES : -ENOENT);
      const int again = files.Open("gone", O_WRONLY | O_CREAT | O_EXCL, 0644);
      EXPECT_EQ(again < 0, windows);
      if (again >= 0) files.Close(again);
      files.Close(gone);
      files.Close(old);
      EXPECT_EQ(std::filesystem::exists("gone"), !windows);
      // Closed: the rename goes through.
      if (windows) {
        EXPECT_EQ(files.Rename("new", "old"), 0);
      }
      // No files without a name.
      const int unnamed = files.Open(".", O_RDWR | O_TMPFILE, 0644);
      EXPECT_EQ(unnamed < 0, windows);
      if (unnamed >= 0) files.Close(unnamed);
    }
    EXPECT_EQ(ReadFileBytes("old"), "n");
    std::filesystem::remove_all("gone");
  }
}

// A file another program holds, as the game holds SONGS.DAT: neither
// replaced nor removed, though it can be read; and the removal of a file
// still open that power cuts before its close never reaches the disk.
TEST_F(CrashFileSystemTest, WindowsKeepsAHeldFileAndAPendingRemovalOnTheDisk) {
  WriteFileBytes("SONGS.DAT", "old");
  WriteFileBytes("songs.Tmp", "new");
  WriteFileBytes("x", "x");
  CrashFileSystem files(SystemFiles(), FileRules::kWindows);
  files.HoldAsAnotherProgram("SONGS.DAT");
  EXPECT_EQ(files.Rename("songs.Tmp", "SONGS.DAT"), -EBUSY);
  EXPECT_EQ(files.Unlink("SONGS.DAT"), -EBUSY);
  const int read = files.Open("SONGS.DAT", O_RDONLY, 0);
  EXPECT_GE(read, 0);
  files.Close(read);
  const int x = files.Open("x", O_RDONLY, 0);
  ASSERT_EQ(files.Unlink("x"), 0);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"SONGS.DAT=old;songs.Tmp=new;x=x;"}));
  files.Close(x);
  EXPECT_EQ(Disks(files), (std::set<std::string>{"SONGS.DAT=old;songs.Tmp=new;x=x;",
                                                 "SONGS.DAT=old;songs.Tmp=new;"}));
}

}  // namespace
}  // namespace quav::test
