#include "tests/support/cloexec_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quav::test {
namespace {

// Each end is closed on exec, and the pipe carries bytes from one end to the other.
TEST(CloexecPipeTest, BothEndsCloseOnExecAndTheyAreJoined) {
  int ends[2] = {-1, -1};
  ASSERT_TRUE(OpenCloexecPipe(ends));
  for (int end : ends) {
    const int flags = fcntl(end, F_GETFD);
    ASSERT_GE(flags, 0);
    EXPECT_NE(flags & FD_CLOEXEC, 0) << end;
  }
  ASSERT_EQ(write(ends[1], "k", 1), 1);
  char got = 0;
  ASSERT_EQ(read(ends[0], &got, 1), 1);
  EXPECT_EQ(got, 'k');
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace quav::test
