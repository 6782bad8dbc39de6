// The stamp the Windows table gives a path: the volume's serial number and
// the file's 64-bit index, its size and the time of its last write to 100
// nanoseconds, none of which the C runtime's stat gives. The history takes
// SONGS.DAT with the stamp of its latest entry as that entry's file, so that
// quavedit's add does not read the whole file each time.

#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>

#include "platform/files/file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"

namespace quav {
namespace {

using FileStampOnWindowsTest = test::InTempDir;

PathStamp StampAt(const std::string& path) {
  PathStamp stamp;
  EXPECT_EQ(SystemFiles().Stamp(path, stamp), 0) << path;
  return stamp;
}

TEST_F(FileStampOnWindowsTest, TellsFilesApartAndFollowsAFileThroughARename) {
  test::WriteFileBytes("one", "first");
  test::WriteFileBytes("two", "second");
  const PathStamp one = StampAt("one");
  const PathStamp two = StampAt("two");
  EXPECT_TRUE(one.regular);
  EXPECT_NE(one.identity.index, 0u);
  EXPECT_NE(one.identity.device, 0u);
  EXPECT_EQ(one.identity.device, two.identity.device);
  EXPECT_NE(one.identity, two.identity);
  EXPECT_EQ(one.size, 5);
  EXPECT_EQ(two.size, 6);
  // The same file by the name it is given: what a change's rename does.
  ASSERT_EQ(SystemFiles().Rename("one", "two"), 0);
  EXPECT_EQ(StampAt("two").identity, one.identity);
}

TEST_F(FileStampOnWindowsTest, GivesTheLastWriteTimeToATenthOfAMicrosecond) {
  test::WriteFileBytes("song", "bytes");
  const HANDLE handle = CreateFileW(L"song", FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // 2020-01-02 03:04:05.1234567 UTC, in 100-nanosecond ticks since 1601.
  const unsigned long long ticks = 116444736000000000ULL + 1577934245ULL * 10000000ULL + 1234567ULL;
  FILETIME written{static_cast<DWORD>(ticks & 0xffffffffu), static_cast<DWORD>(ticks >> 32)};
  ASSERT_NE(SetFileTime(handle, nullptr, nullptr, &written), 0);
  CloseHandle(handle);
  const PathStamp stamp = StampAt("song");
  EXPECT_EQ(stamp.modifiedSeconds, 1577934245);
  EXPECT_EQ(stamp.modifiedNanoseconds, 123456700);
}

TEST_F(FileStampOnWindowsTest, AFolderIsNoPlainFileAndAMissingNameIsENOENT) {
  EXPECT_FALSE(StampAt(".").regular);
  PathStamp stamp;
  EXPECT_EQ(SystemFiles().Stamp("missing", stamp), -ENOENT);
}

}  // namespace
}  // namespace quav
