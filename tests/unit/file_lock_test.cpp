// DirectoryLock: it excludes every other holder of the current directory's
// lock for as long as it is held, and a lock that cannot be taken stops with
// a run-time error before any file work.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "platform/files/file_lock.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/raised.h"

namespace quav::test {
namespace {

// Whether another instance could take the lock now, through an open of its own.
bool OtherCanLock() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  const int error = errno;
  ::close(fd);
  if (!locked) {
    EXPECT_EQ(error, EWOULDBLOCK);
  }
  return locked;
}

using DirectoryLockTest = InTempDir;

TEST_F(DirectoryLockTest, ExcludesOthersUntilReleased) {
  ASSERT_TRUE(OtherCanLock());
  DirectoryLock lock(SystemFiles(), "Test, .");
  EXPECT_FALSE(OtherCanLock());
  // A rename inside the directory (the delete's) does not loosen it.
  ::close(::open("songs.Tmp", O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  ASSERT_EQ(::rename("songs.Tmp", "SONGS.DAT"), 0);
  EXPECT_FALSE(OtherCanLock());
  lock.Release();
  EXPECT_TRUE(OtherCanLock());
}

TEST_F(DirectoryLockTest, IsLetGoWhenAnErrorUnwindsPastIt) {
  try {
    DirectoryLock lock(SystemFiles(), "Test, .");
    RaiseRunTimeError(101, "Test, SONGS.DAT");
  } catch (const RunTimeError&) {
  }
  EXPECT_TRUE(OtherCanLock());
}

TEST_F(DirectoryLockTest, ALockThatCannotBeTakenIsARunTimeErrorAndLeavesNothingOpen) {
  FaultyFileSystem files(SystemFiles());
  files.FailCall(FileCall::kLock, 1, ENOLCK);
  const RunTimeError error = test::Raised([&] { DirectoryLock lock(files, "AddSong, SONGS.DAT"); });
  EXPECT_EQ(error.code, 5);
  EXPECT_EQ(error.location, "AddSong, SONGS.DAT");
  EXPECT_EQ(files.Calls(FileCall::kOpen), 1);
  EXPECT_EQ(files.Calls(FileCall::kClose), 1);
}

TEST_F(DirectoryLockTest, ADirectoryThatCannotBeOpenedIsItsDosCode) {
  FaultyFileSystem files(SystemFiles());
  files.FailCall(FileCall::kOpen, 1, EACCES);
  const RunTimeError error =
      test::Raised([&] { DirectoryLock lock(files, "DeleteSong, Songs.dat"); });
  EXPECT_EQ(error.code, 5);
  EXPECT_EQ(files.Calls(FileCall::kLock), 0);
}

}  // namespace
}  // namespace quav::test
