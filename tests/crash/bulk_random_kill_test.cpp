// quavsongs killed with SIGKILL at random moments while it imports into,
// repairs, or changes one song of, a file of a few thousand songs, by the
// kill loop of tests/crash/crash_loops.h. After every kill SONGS.DAT is the
// complete old file or the complete new one. The moments come from a fixed
// seed, spread over a window that starts at the time a whole run takes and
// follows the machine's load, so both outcomes show (the test checks that
// they did).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/crash/crash_loops.h"
#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/support/launch.h"

extern char** environ;

namespace quav::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kMark = 4242;
constexpr std::uint64_t kSeed = 0x5EED0716;
constexpr int kKills = 60;  // per operation
constexpr int kTimedRuns = 3;

std::string ImportCsv() {
  std::string csv = "title,level\n";
  for (int i = 1; i <= 3000; ++i) csv += "Killed " + std::to_string(i) + ",3\n";
  return csv;
}

// Every third song misnumbered: a repair rewrites the whole file.
std::string Misnumbered() {
  std::string bytes = GenerateSongFile(3000, kMark, 11);
  for (std::size_t k = 3; k <= 3000; k += 3) bytes[k * kSongRecordSize + kNumberOffset] ^= 0x40;
  return bytes;
}

std::string Songs3000() { return GenerateSongFile(3000, kMark, 7); }

struct KillCase {
  const char* name;
  std::vector<std::string> args;  // after the program's name
  std::string (*before)();
};
void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

// quavsongs started in `dir` with a fixed environment, its output thrown away.
pid_t Start(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  Launch launch;
  launch.program = QUAVSONGS_BINARY;
  launch.args = {"-C", dir.string()};
  launch.args.insert(launch.args.end(), args.begin(), args.end());
  launch.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "HOME=" + dir.string()};
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return -1;
  launch.output = null;
  launch.errors = null;
  const pid_t pid = LaunchProcess(launch);
  ::close(null);
  return pid;
}

class BulkRandomKillTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(BulkRandomKillTest, EveryKillLeavesTheOldFileOrTheNewOneWhole) {
  const KillCase& c = GetParam();
  TempDir dir;
  const std::string before = c.before();
  WriteFileBytes(dir / "new.csv", ImportCsv());

  std::string after;
  const std::chrono::microseconds work = QuickestWholeRun(
      dir.Path(), kTimedRuns, before,
      [&]() -> std::optional<std::chrono::microseconds> {
        const auto start = Clock::now();
        const pid_t whole = Start(dir.Path(), c.args);
        if (whole <= 0 || WaitForExit(whole) != 0) return std::nullopt;
        return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
      },
      after);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(after, before);

  const KillTally tally = KillAtRandomMoments(
      dir.Path(), kKills, kSeed, work,
      [&](std::chrono::microseconds delay) {
        const pid_t pid = Start(dir.Path(), c.args);
        if (pid <= 0) return -1;
        std::this_thread::sleep_for(delay);
        ::kill(pid, SIGKILL);
        return WaitForExit(pid);
      },
      before, after);
  std::printf(
      "%s: %d kills: %d left the old file, %d the new one (whole run %ld us, window %ld us)\n",
      c.name, kKills, tally.oldFiles, tally.newFiles, static_cast<long>(work.count()),
      static_cast<long>(tally.lastWindow.count()));
  EXPECT_GT(tally.oldFiles, 0);
  EXPECT_GT(tally.newFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, BulkRandomKillTest,
    ::testing::Values(KillCase{"ImportAppend",
                               {"import", "new.csv"},
                               [] { return GenerateSongFile(3000, kMark, 7); }},
                      KillCase{"ImportReplace",
                               {"import", "--replace", "new.csv"},
                               [] { return GenerateSongFile(3000, kMark, 7); }},
                      KillCase{"Repair", {"repair"}, Misnumbered},
                      KillCase{"ReplaceOneSong", {"set", "1500", "--title", "Killed"}, Songs3000},
                      KillCase{"MoveOneSong", {"move", "1", "3000"}, Songs3000},
                      KillCase{"DeleteOneSong", {"delete", "1500"}, Songs3000}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
