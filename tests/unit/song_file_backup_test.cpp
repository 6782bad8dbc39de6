// SONGS.BAK, kept by a change of the whole file that asks for it: a second
// name of the old file where the file system has hard links, a copy where it
// has not, and a failure to make it stops the change before SONGS.DAT moves.

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "songfile/song_store.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/keep_header_change.h"
#include "tests/support/raised.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

const StoreLocations kLocations{"SONGS.DAT", "songs.Tmp"};
const ChangeDescription kDescription{"test", "keep the header"};

ChangeOptions KeepingOld() {
  return {.locations = kLocations, .backup = Backup::kKeepOld, .description = &kDescription};
}

ino_t Inode(const char* path) {
  struct stat info {};
  EXPECT_EQ(::stat(path, &info), 0) << path;
  return info.st_ino;
}

// A file system without hard links, as a FAT stick is.
class NoLinks final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Link(const std::string&, const std::string&) override { return -EPERM; }
};

// Removing the old backup fails as on a directory the user may not write.
class BackupStuck final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  int Unlink(const std::string& path) override {
    return path == "SONGS.BAK" ? -EACCES : inner_.Unlink(path);
  }
};

class SongFileBackupTest : public InTempDir {
 protected:
  const std::string old_ = MakeSongFile(7, {{'1', "One"}, {'2', "Two"}});
};

TEST_F(SongFileBackupTest, BackupIsASecondNameOfTheOldFile) {
  WriteFileBytes("SONGS.DAT", old_);
  WriteFileBytes("SONGS.BAK", "the backup before");
  const ino_t old = Inode("SONGS.DAT");
  KeepHeader change;
  ChangeSongFile(SystemFiles(), change, KeepingOld());
  EXPECT_EQ(Inode("SONGS.BAK"), old);
  EXPECT_NE(Inode("SONGS.DAT"), old);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), old_.substr(0, kSongRecordSize));
  EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));
}

TEST_F(SongFileBackupTest, WithoutHardLinksTheBackupIsACopyWithTheOldPermissions) {
  WriteFileBytes("SONGS.DAT", old_ + "partial");  // copied byte for byte, tail and all
  ASSERT_EQ(::chmod("SONGS.DAT", 0640), 0);
  NoLinks files(SystemFiles());
  KeepHeader change;
  ChangeSongFile(files, change, KeepingOld());
  EXPECT_EQ(ReadFileBytes("SONGS.BAK"), old_ + "partial");
  EXPECT_NE(Inode("SONGS.BAK"), Inode("SONGS.DAT"));
  struct stat info {};
  ASSERT_EQ(::stat("SONGS.BAK", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), old_.substr(0, kSongRecordSize));
}

TEST_F(SongFileBackupTest, ABackupThatCannotBeMadeStopsTheChange) {
  WriteFileBytes("SONGS.DAT", old_);
  WriteFileBytes("SONGS.BAK", "the backup before");
  BackupStuck files(SystemFiles());
  KeepHeader change;
  const RunTimeError error = Raised([&] { ChangeSongFile(files, change, KeepingOld()); });
  EXPECT_EQ(error.code, 5);  // access denied
  EXPECT_EQ(error.location, "SONGS.DAT");
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), old_);
  EXPECT_EQ(ReadFileBytes("SONGS.BAK"), "the backup before");
}

TEST_F(SongFileBackupTest, NoBackupUnlessAsked) {
  WriteFileBytes("SONGS.DAT", old_);
  KeepHeader change;
  ChangeSongFile(SystemFiles(), change, {.locations = kLocations, .description = &kDescription});
  EXPECT_FALSE(std::filesystem::exists("SONGS.BAK"));
}

}  // namespace
}  // namespace quav::test
