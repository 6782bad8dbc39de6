#pragma once
// The two loops the crash tests share. The fault sweep runs an operation once
// on a counting file system, then again for each file call it made with that
// one call failing, and for each write cut short by a full disk. The kill
// loop starts a real program again and again and kills it with SIGKILL at
// moments drawn from a fixed seed; after each kill SONGS.DAT must be the old
// file or the new one, byte for byte.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/run_time_error.h"
#include "platform/files/file_system.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/faulty_file_system.h"

namespace quav::test {

// The errno a call of each kind typically fails with.
int ErrnoFor(FileCall kind);

struct FileCallSweep {
  std::function<void()> prepare;  // the directory as the operation finds it
  // The run-time error the operation stopped with, if any.
  std::function<std::optional<RunTimeError>(FileSystem&)> run;
  // The directory's rules: under Windows's, the run goes through the crash
  // model that keeps them (tests/support/crash_file_system.h), below the
  // failing calls, with SONGS.DAT held by another program when asked.
  FileRules rules = FileRules::kPosix;
  bool songFileHeld = false;
};

struct CleanRun {
  std::vector<FileCall> trace;     // every file call, in order
  std::vector<std::string> paths;  // the path each was about (FaultyFileSystem::Paths)
  long writes = 0;
  std::optional<RunTimeError> error;  // none, for a run the sweep can use
};
CleanRun RunCounted(const FileCallSweep& sweep);

// Call `at` of `clean`'s trace (from 0) failed in turn, for every call;
// `judge` sees each run's error after the failure was injected.
void FailEveryCall(
    const FileCallSweep& sweep, const CleanRun& clean,
    const std::function<void(std::size_t at, const std::optional<RunTimeError>&)>& judge);
// Write k of `writes` cut to 100 bytes and the next one failing with ENOSPC,
// for every k; `judge` sees the index in the trace of the write cut short.
void CutEveryWrite(
    const FileCallSweep& sweep, const CleanRun& clean,
    const std::function<void(std::size_t at, const std::optional<RunTimeError>&)>& judge);

// The index in `clean`'s trace of the last call of `kind` about a file named
// `name` (in any directory), none without one: the calls of the history,
// which come before and after the song file's, pass by.
std::optional<std::size_t> LastCallOn(const CleanRun& clean, FileCall kind, std::string_view name);

// One run of a program in `dir`, killed with SIGKILL `delay` after it was
// started; its exit status (128 + SIGKILL when the kill came first).
using KilledRun = std::function<int(std::chrono::microseconds delay)>;

struct KillTally {
  int oldFiles = 0;
  int newFiles = 0;
  int tempLeft = 0;  // a songs.Tmp left beside it, killed while it was written
  std::chrono::microseconds lastWindow{0};
};

// Times the file work the kills are spread over: `times` whole runs, each on
// a fresh copy of `before` as SONGS.DAT in `dir`, and the quickest of them,
// since a first, cold run can take many times as long as the rest and kills
// spread over it would nearly all land after the work. `run` runs to the end
// and gives the time from its start to the end of its file work, none when
// it failed; every run must leave the same file, given back in `after`. Any
// failure fails the test (check HasFailure).
using TimedRun = std::function<std::optional<std::chrono::microseconds>()>;
std::chrono::microseconds QuickestWholeRun(const std::filesystem::path& dir, int times,
                                           const std::string& before, const TimedRun& run,
                                           std::string& after);

// `kills` runs, each on a fresh copy of `before` as SONGS.DAT in `dir`,
// killed at moments spread over twice a window that starts at `work`. The
// load of a machine running other tests changes while the kills go on, and
// a window measured once can end up wholly before or after the file work
// (all 120 kills of a quavedit add once found the work done). So the window
// narrows by a step after each kill that left the new file and widens after
// each that left the old one, keeping the kills around the end of the work
// whatever the load. Each outcome that is neither file fails the test.
KillTally KillAtRandomMoments(const std::filesystem::path& dir, int kills, std::uint64_t seed,
                              std::chrono::microseconds work, const KilledRun& run,
                              const std::string& before, const std::string& after);

}  // namespace quav::test
