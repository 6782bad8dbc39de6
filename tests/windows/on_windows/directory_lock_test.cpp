// The directory lock on Windows, a named mutex: a second holder waits for
// the first, and a holder that ends without letting go releases it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "platform/files/file_lock.h"
#include "tests/support/in_temp_dir.h"

namespace quav {
namespace {

using namespace std::chrono_literals;
using DirectoryLockOnWindowsTest = test::InTempDir;

TEST_F(DirectoryLockOnWindowsTest, ASecondHolderWaitsForTheFirst) {
  DirectoryLock first(SystemFiles(), "first");
  std::atomic<bool> taken{false};
  auto second = std::async(std::launch::async, [&taken] {
    DirectoryLock lock(SystemFiles(), "second");
    taken = true;
    lock.Release();
  });
  EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
  EXPECT_FALSE(taken);
  first.Release();
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(taken);
}

TEST_F(DirectoryLockOnWindowsTest, AHolderThatEndsWithoutLettingGoReleasesIt) {
  // The holder's thread ends with the lock taken and never released, as a
  // process that is killed holds it.
  std::unique_ptr<DirectoryLock> abandoned;
  std::thread holder(
      [&abandoned] { abandoned = std::make_unique<DirectoryLock>(SystemFiles(), "gone"); });
  holder.join();
  auto next = std::async(std::launch::async, [] {
    DirectoryLock lock(SystemFiles(), "next");
    lock.Release();
  });
  EXPECT_EQ(next.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace quav
