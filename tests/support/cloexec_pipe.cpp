#include "tests/support/cloexec_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include "quav_platform_config.h"

namespace quav::test {

bool OpenCloexecPipe(int ends[2]) {
#if QUAV_HAVE_PIPE2
  return ::pipe2(ends, O_CLOEXEC) == 0;
#else
  // Tests fork from one thread, so nothing can exec between the two calls.
  if (::pipe(ends) != 0) return false;
  for (int i = 0; i < 2; ++i) {
    if (::fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0) {
      ::close(ends[0]);
      ::close(ends[1]);
      return false;
    }
  }
  return true;
#endif
}

}  // namespace quav::test
