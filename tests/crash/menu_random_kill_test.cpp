// quavedit killed with SIGKILL at random moments while it adds a song to, or
// deletes one from, a file of a few thousand songs, by the kill loop of
// tests/crash/crash_loops.h. After every kill SONGS.DAT is there and is
// either the complete old file or the complete new one. The moments are drawn
// from a fixed seed, spread over a window that starts at the time a run takes
// to finish its file work and follows the machine's load; the test also shows
// that both outcomes occurred.

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/crash/crash_loops.h"
#include "tests/generator/song_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kMark = 4242;
constexpr std::int32_t kSongs = 3000;
constexpr std::uint64_t kSeed = 0x5EED0715;
constexpr int kKills = 120;  // per operation
constexpr int kTimedRuns = 3;

struct CrashCase {
  const char* name;
  const char* keys;  // from the menu to the end of the file work
  const char* done;  // written once the file work is over
};
void PrintTo(const CrashCase& c, std::ostream* out) { *out << c.name; }

class MenuRandomKillTest : public ::testing::TestWithParam<CrashCase> {};

TEST_P(MenuRandomKillTest, EveryKillLeavesTheOldFileOrTheNewOneWhole) {
  const CrashCase& c = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  const std::string before = GenerateSongFile(kSongs, kMark, 7);

  // Runs to the end of the file work give the new file and its time.
  std::string after;
  const std::chrono::microseconds work = QuickestWholeRun(
      dir.Path(), kTimedRuns, before,
      [&]() -> std::optional<std::chrono::microseconds> {
        const auto start = Clock::now();
        ChildProcess child(dir.Path(), {"QUAV.CFG"});
        child.Send(c.keys);
        const bool done = child.WaitFor(c.done, 10s);
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        EXPECT_TRUE(done) << child.Output();
        child.CloseInput();
        const int status = child.Wait();
        EXPECT_EQ(status, 0) << child.Output();
        if (!done || status != 0) return std::nullopt;
        return took;
      },
      after);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(after, before);

  const KillTally tally = KillAtRandomMoments(
      dir.Path(), kKills, kSeed, work,
      [&](std::chrono::microseconds delay) {
        ChildProcess child(dir.Path(), {"QUAV.CFG"});
        child.Send(c.keys);
        std::this_thread::sleep_for(delay);
        child.Kill(SIGKILL);
        return child.Wait();
      },
      before, after);
  RecordProperty("old_files", tally.oldFiles);
  RecordProperty("new_files", tally.newFiles);
  std::printf(
      "%s: %d kills: %d left the old file, %d the new one, %d a songs.Tmp (file work %ld us, "
      "window %ld us)\n",
      c.name, kKills, tally.oldFiles, tally.newFiles, tally.tempLeft,
      static_cast<long>(work.count()), static_cast<long>(tally.lastWindow.count()));
  EXPECT_GT(tally.oldFiles, 0);
  EXPECT_GT(tally.newFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, MenuRandomKillTest,
    ::testing::Values(CrashCase{"Add", "13a clue\rits second line\rKilled Title\rlyrics\rmore\rA",
                                "Song added to SONGS.DAT"},
                      CrashCase{"Delete", "31500\rY", "Done."}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
