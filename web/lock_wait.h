#pragma once
// The file table the web editor's requests use: the system's, except that a
// request waits for the directory lock only so long. While quavedit or
// another quavsongs holds it, a request gives up after kLockWait with
// LockWaitExpired, which the handler answers 503 with Retry-After; and once
// the server is stopping, a wait under way ends at once and none begins, so
// a SIGTERM never waits on another program's lock.

#include <atomic>
#include <chrono>

#include "platform/files/forwarding_file_system.h"

namespace quav {

inline constexpr std::chrono::milliseconds kLockWait{3'000};

// Raised from Lock (the directory lock closes what it opened as it unwinds).
struct LockWaitExpired {};

class LockWaitingFiles final : public ForwardingFileSystem {
 public:
  LockWaitingFiles(FileSystem& files, std::chrono::milliseconds wait)
      : ForwardingFileSystem(files), wait_(wait) {}
  int Lock(int fd) override;
  // From any thread.
  void GiveUp() { givenUp_ = true; }

 private:
  std::chrono::milliseconds wait_;
  std::atomic<bool> givenUp_{false};
};

}  // namespace quav
