/*
 * Drives an operation through its failures in two ways: by making its file calls fail one at a
 * time, and by killing a whole program at random delays. For the first, RunCounted records the
 * trace of an undisturbed run, and FailEveryCall and CutEveryWrite walk that trace, preparing the
 * directory afresh for each rerun. They rely on the operation making the same calls each time,
 * since a call is picked by its position. For the second, QuickestWholeRun yields the time and the
 * finished file that KillAtRandomMoments needs as its starting window and its "new" file.
 */
#include "tests/crash/crash_loops.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace quav::test {
namespace {
// A run killed by SIGKILL (9 on every POSIX system) as a shell shows its status;
// named here so that the fault sweeps build where there are no signals.
constexpr int kKilledStatus = 128 + 9;
}  // namespace

int ErrnoFor(FileCall kind) {
  switch (kind) {
    case FileCall::kOpen: return EMFILE;
    case FileCall::kRead: return EIO;
    case FileCall::kWrite: return ENOSPC;
    case FileCall::kSeek: return EINVAL;
    case FileCall::kRename: return EXDEV;
    case FileCall::kLink:
    case FileCall::kLinkOpenFile: return EMLINK;
    case FileCall::kUnlink: return EACCES;
    case FileCall::kLock: return ENOLCK;
    default: return EIO;
  }
}

namespace {

// The files a sweep's run works on, once the directory is prepared: the real
// ones, or the crash model of them under Windows's rules.
class SweepFiles {
 public:
  // The directory is prepared before the model is built on it, and a file is marked as held only
  // after that, so preparing is never subject to the model's rules. Under POSIX rules the model
  // stays empty and songFileHeld has no effect.
  explicit SweepFiles(const FileCallSweep& sweep) {
    sweep.prepare();
    if (sweep.rules == FileRules::kPosix) return;
    model_.emplace(SystemFiles(), sweep.rules);
    if (sweep.songFileHeld) model_->HoldAsAnotherProgram("SONGS.DAT");
  }
  // The reference may point into this object, so the SweepFiles must outlive any file system
  // layered on it; the callers declare it first for that reason.
  FileSystem& Files() { return model_ ? static_cast<FileSystem&>(*model_) : SystemFiles(); }

 private:
  std::optional<CrashFileSystem> model_;
};

}  // namespace

CleanRun RunCounted(const FileCallSweep& sweep) {
  SweepFiles below(sweep);
  FaultyFileSystem counting(below.Files());
  CleanRun clean;
  clean.error = sweep.run(counting);
  clean.trace = counting.Trace();
  clean.paths = counting.Paths();
  clean.writes = counting.Calls(FileCall::kWrite);
  return clean;
}

void FailEveryCall(
    const FileCallSweep& sweep, const CleanRun& clean,
    const std::function<void(std::size_t at, const std::optional<RunTimeError>&)>& judge) {
  const std::vector<FileCall>& trace = clean.trace;
  for (std::size_t at = 0; at < trace.size(); ++at) {
    SCOPED_TRACE("call " + std::to_string(at + 1) + " of " + std::to_string(trace.size()) + ": " +
                 FileCallName(trace[at]) + " " +
                 (at < clean.paths.size() ? clean.paths[at] : std::string()));
    SweepFiles below(sweep);
    FaultyFileSystem files(below.Files());
    // FailCall counts from 1 while the trace counts from 0. The errno is chosen from the kind the
    // clean run recorded at this position.
    files.FailCall(FileCall::kAny, static_cast<long>(at + 1), ErrnoFor(trace[at]));
    const std::optional<RunTimeError> error = sweep.run(files);
    // Without an injected failure the run's result says nothing about this call, so judge is
    // skipped and the sweep goes on.
    if (!files.Injected()) {
      ADD_FAILURE() << "the run made fewer calls than the counted one";
      continue;
    }
    judge(at, error);
  }
}

void CutEveryWrite(
    const FileCallSweep& sweep, const CleanRun& clean,
    const std::function<void(std::size_t at, const std::optional<RunTimeError>&)>& judge) {
  // Counts writes alone, from 1, as ShortenWrite expects: in a trace of open, write, seek, write,
  // the last entry has index 3 but is write 2.
  long write = 0;
  for (std::size_t at = 0; at < clean.trace.size(); ++at) {
    if (clean.trace[at] != FileCall::kWrite) continue;
    ++write;
    SCOPED_TRACE("write " + std::to_string(write) + " (call " + std::to_string(at + 1) + ") of " +
                 (at < clean.paths.size() ? clean.paths[at] : std::string("?")) + " cut short");
    SweepFiles below(sweep);
    FaultyFileSystem files(below.Files());
    files.ShortenWrite(write, 100, ENOSPC);
    judge(at, sweep.run(files));
  }
}

std::optional<std::size_t> LastCallOn(const CleanRun& clean, FileCall kind, std::string_view name) {
  // The test comes before the decrement, so the body sees the last index down to 0, and an empty
  // trace skips the loop without wrapping around.
  for (std::size_t at = clean.trace.size(); at-- > 0;) {
    if (clean.trace[at] != kind || at >= clean.paths.size()) continue;
    const std::string_view path = clean.paths[at];
    const std::size_t slash = path.find_last_of("/\\");
    if ((slash == std::string_view::npos ? path : path.substr(slash + 1)) == name) return at;
  }
  return std::nullopt;
}

std::chrono::microseconds QuickestWholeRun(const std::filesystem::path& dir, int times,
                                           const std::string& before, const TimedRun& run,
                                           std::string& after) {
  auto quickest = std::chrono::microseconds::max();
  for (int k = 0; k < times; ++k) {
    WriteFileBytes(dir / "SONGS.DAT", before);
    const std::optional<std::chrono::microseconds> took = run();
    if (!took) {
      ADD_FAILURE() << "whole run " << k << " failed";
      return {};
    }
    quickest = std::min(quickest, *took);
    std::string made = ReadFileBytes(dir / "SONGS.DAT");
    // The first run has nothing to compare with, as `after` still holds whatever the caller passed
    // in.
    if (k > 0 && made != after) {
      ADD_FAILURE() << "whole run " << k << " made another file than the first";
      return {};
    }
    after = std::move(made);
  }
  return quickest;
}

KillTally KillAtRandomMoments(const std::filesystem::path& dir, int kills, std::uint64_t seed,
                              std::chrono::microseconds work, const KilledRun& run,
                              const std::string& before, const std::string& after) {
  const std::filesystem::path songFile = dir / "SONGS.DAT";
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> share(0.0, 2.0);
  // The window follows the machine's load as the run goes: a kill that came
  // after the work narrows it, one that came before widens it.
  constexpr double kStep = 0.85;
  const double narrowest = 100.0;
  // For 2,000 us of work the floor of 50,000 applies; for 10,000 us the limit is 160,000. The
  // floor also keeps widest above narrowest, which std::clamp requires.
  const double widest = std::max(50'000.0, static_cast<double>(work.count()) * 16);
  double window = std::clamp(static_cast<double>(work.count()), narrowest, widest);
  KillTally tally;
  for (int kill = 1; kill <= kills; ++kill) {
    // Cleared so that a file left by an earlier kill is not counted again in tempLeft; removing a
    // missing file is no error.
    std::filesystem::remove(dir / "songs.Tmp");
    WriteFileBytes(songFile, before);
    // The share averages 1, so about half the delays fall inside the window and half beyond it:
    // with a window of 2,000 us, a share of 0.5 waits 1,000 us and 1.5 waits 3,000.
    const std::chrono::microseconds delay(static_cast<long>(share(random) * window));
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay.count()) +
                 " us, window " + std::to_string(static_cast<long>(window)) + " us");
    const int status = run(delay);
    // Status 0 means the program finished before the signal reached it, which is a valid outcome.
    EXPECT_TRUE(status == kKilledStatus || status == 0) << status;
    if (!std::filesystem::exists(songFile)) {
      ADD_FAILURE() << "no SONGS.DAT after the kill";
      break;
    }
    const std::string now = ReadFileBytes(songFile);
    if (std::filesystem::exists(dir / "songs.Tmp")) ++tally.tempLeft;
    if (now == before) {
      ++tally.oldFiles;
      // Dividing here and multiplying below makes the steps cancel: 1,000 us widens to about
      // 1,176, and a new file next brings it back to 1,000. The window thus settles where both
      // outcomes are about equally frequent, unless a limit stops it.
      window = std::min(widest, window / kStep);
    } else if (now == after) {
      ++tally.newFiles;
      window = std::max(narrowest, window * kStep);
    } else {
      ADD_FAILURE() << "SONGS.DAT of " << now.size()
                    << " bytes is neither the old nor the new file";
      break;
    }
  }
  tally.lastWindow = std::chrono::microseconds(static_cast<long>(window));
  return tally;
}

}  // namespace quav::test
