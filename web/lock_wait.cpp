#include "web/lock_wait.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace quav {

int LockWaitingFiles::Lock(int fd) {
  // flock has no timeout: tried again and again, at first often (a holder
  // usually lets go within milliseconds), then every 20 ms.
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (givenUp_) throw LockWaitExpired{};
    const int locked = inner_.TryLock(fd);
    if (locked != -EWOULDBLOCK) return locked;
    if (std::chrono::steady_clock::now() >= deadline) throw LockWaitExpired{};
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(20));
  }
}

}  // namespace quav
