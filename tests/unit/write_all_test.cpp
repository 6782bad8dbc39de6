/*
 * Checks that a write loop carries on after a partial write and reports the first failure as a
 * negative errno. Each case scripts the faults, writes ten bytes to a real file, then compares the
 * result, the bytes on disk and the number of write calls.
 */
#include "platform/files/write_all.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"

namespace quav::test {
namespace {

class WriteAllTest : public InTempDir {};

TEST_F(WriteAllTest, FollowsAPartWriteWithTheRestAndStopsAtTheFirstFailure) {
  const std::string bytes = "0123456789";
  struct Case {
    const char* what;
    std::size_t shortBytes;  // the first write takes this many
    int errorAfterShort;     // and the second fails with this
    int failFirst;           // or the first fails outright
    int result;
    std::string written;
    long writes;
  };
  // In the second row 3 bytes go out, then the other 7, making two calls. A write that takes
  // nothing ends the loop after one call, since retrying could go on forever.
  const Case cases[] = {
      {"whole at once", bytes.size(), 0, 0, 0, bytes, 1},
      {"part, then the rest", 3, 0, 0, 0, bytes, 2},
      {"part, then a full disk", 3, ENOSPC, 0, -ENOSPC, "012", 2},
      {"a write that takes nothing", 0, 0, 0, kWriteTookNothing, "", 1},
      {"the first write fails", bytes.size(), 0, EIO, -EIO, "", 1},
  };
  for (const Case& c : cases) {
    FaultyFileSystem files(SystemFiles());
    // A short count equal to the full length leaves the first write whole.
    files.ShortenWrite(1, c.shortBytes, c.errorAfterShort);
    if (c.failFirst != 0) files.FailCall(FileCall::kWrite, 1, c.failFirst);
    const int fd = files.Open("OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(WriteAll(files, fd, bytes), c.result) << c.what;
    files.Close(fd);
    EXPECT_EQ(ReadFileBytes("OUT"), c.written) << c.what;
    EXPECT_EQ(files.Calls(FileCall::kWrite), c.writes) << c.what;
  }
}

}  // namespace
}  // namespace quav::test
