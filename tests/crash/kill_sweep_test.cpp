// The real programs killed with SIGKILL on entry to each of their system
// calls in turn: an add into a missing SONGS.DAT, an add, a delete, an import
// into a missing file and into a file of songs, an import that replaces the
// songs, a repair, and quavsongs's changes of one song (replace, append,
// move, delete); the replace and the repair keep the old file as SONGS.BAK,
// which after every kill is the older backup, none, or the old file whole.
// A first run
// under `strace -c` lists every system call the run makes and how often; then
// for each call name and each of its occurrences N the run is repeated under
// `strace -e inject=NAME:signal=KILL:when=N`, which kills the program as it
// enters that call. After every kill SONGS.DAT is the complete old file or
// the complete new one, byte for byte; where there was no file before it is
// absent or the complete new one. A header-only file is not accepted there:
// the first file is made whole and linked into place, so a header-only or
// empty SONGS.DAT would mean that creation is not atomic any more.
//
// The calls the dynamic loader (and in the sanitizer build its runtime) makes
// before main are killed at too: they cost little and prove the kill reaches
// the program from its first call. execve, which starts the program, and
// exit/exit_group, which end it, are left out. strace must be on PATH (the
// test command's install step puts it there): without it the test fails.

#include <fcntl.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/quavsongs_run.h"
#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/support/launch.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/unnamed_files.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
constexpr unsigned kMostWorkers = 4;  // kills run side by side; most of them wait on a child
const char kImportCsv[] =
    "title,level,clue,lyrics\n"
    "Imported One,2,a clue,its lyrics\n"
    "Imported Two,5,another clue,more lyrics\n";

enum class Fixture { kNone, kSongs, kMisnumbered };

struct KillCase {
  const char* name;
  const char* program;
  std::vector<std::string> args;
  const char* input;  // standard input
  Fixture fixture;
  std::int32_t songs;
  bool keepsBackup = false;  // a replace or a repair: SONGS.BAK becomes the old file
  // An import that writes its songs ahead into the new file with no name,
  // which linkat names songs.Tmp.
  bool writesAhead = false;
  // With a history kept (SONGS.HIS holding one change before the run): the
  // command that must give back the old file after a kill that left the new
  // one. After a kill that left the old file, undo gives back the file
  // before the history's change.
  std::vector<std::string> wayBack = {};
};
void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

using SongFileBytes = std::optional<std::string>;  // none: no SONGS.DAT

SongFileBytes FixtureFile(const KillCase& c) {
  switch (c.fixture) {
    case Fixture::kNone: return std::nullopt;
    case Fixture::kSongs: return GenerateSongFile(c.songs, kMark);
    case Fixture::kMisnumbered: return MisnumberedSixSongs(kMark);
  }
  return std::nullopt;
}

std::optional<std::string> FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::istringstream dirs(path);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// One run of the program under strace in its own directory: `work` is the
// program's current directory, its input and output lie beside it.
struct RunPlace {
  std::filesystem::path root;
  std::filesystem::path Work() const { return root / "work"; }
  std::filesystem::path Output() const { return root / "output"; }
};

// The backup an earlier replace left, there whenever SONGS.DAT is: a replace
// or a repair puts the file it replaces in its place, nothing else touches it.
const std::string kOlderBackup = "an older SONGS.BAK";

// The history a run with one starts from: the file before its one change,
// and SONGS.HIS's log after it (the change keeps no file of its own).
struct HistoryStart {
  std::string base;
  std::string history;
};

void PrepareRun(const RunPlace& run, const KillCase& c, const SongFileBytes& before,
                const std::optional<HistoryStart>& history = std::nullopt) {
  std::filesystem::remove_all(run.root);
  std::filesystem::create_directories(run.Work());
  WriteFileBytes(run.root / "input", c.input);
  WriteConfig(run.Work(), kMark);
  WriteFileBytes(run.Work() / "new.csv", kImportCsv);
  if (before) {
    WriteFileBytes(run.Work() / "SONGS.DAT", *before);
    WriteFileBytes(run.Work() / "SONGS.BAK", kOlderBackup);
  }
  if (history) {
    std::filesystem::create_directories(run.Work() / "SONGS.HIS");
    WriteFileBytes(run.Work() / "SONGS.HIS" / "HISTORY.LOG", history->history);
  }
}

// Runs strace with `straceArgs` on the program; the exit status, or 128 +
// the signal that ended strace (it ends itself with the tracee's signal).
int RunUnderStrace(const std::string& strace, const RunPlace& run,
                   std::vector<std::string> straceArgs, const KillCase& c) {
  std::vector<std::string> args{strace};
  args.insert(args.end(), straceArgs.begin(), straceArgs.end());
  args.push_back("--");
  args.push_back(c.program);
  args.insert(args.end(), c.args.begin(), c.args.end());
  Launch launch;
  launch.program = args.front();
  launch.args.assign(args.begin() + 1, args.end());
  // A fixed environment; leak checking cannot work under a tracer, so the
  // sanitizer build is told not to try.
  launch.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C", "LANG=C", "HOME=" + run.root.string(),
                        "ASAN_OPTIONS=detect_leaks=0"};
  launch.directory = run.Work();
  const int in = ::open((run.root / "input").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(run.Output().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0) {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return -1;
  }
  launch.input = in;
  launch.output = out;
  launch.errors = out;
  // Addresses fixed, so the allocator makes the same calls every run.
  launch.inChild = [] { return ::personality(ADDR_NO_RANDOMIZE) < 0 ? 126 : 0; };
  const pid_t pid = LaunchProcess(launch);
  ::close(in);
  ::close(out);
  return WaitForExit(pid);
}

SongFileBytes FileIn(const RunPlace& run, const char* name) {
  const auto path = run.Work() / name;
  if (!std::filesystem::exists(path)) return std::nullopt;
  return ReadFileBytes(path);
}

SongFileBytes SongFileIn(const RunPlace& run) { return FileIn(run, "SONGS.DAT"); }

// The calls of each name in a `strace -c` summary.
std::map<std::string, long> CallCounts(const std::filesystem::path& summary) {
  std::map<std::string, long> counts;
  std::ifstream in(summary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;) words.push_back(word);
    // % time, seconds, usecs/call, calls, [errors,] syscall
    if (words.size() < 5 || words[0] == "%" || words[0].starts_with("---")) continue;
    if (words.back() == "total") continue;
    counts[words.back()] = std::stol(words[3]);
  }
  return counts;
}

bool KilledAtNothing(const std::string& name) {
  return name == "execve" || name == "exit" || name == "exit_group";
}

struct KillPoint {
  std::string call;
  long occurrence = 0;
};

struct KillOutcome {
  int status = 0;
  SongFileBytes file;
  SongFileBytes backup;
  SongFileBytes afterWayBack;  // with a history: SONGS.DAT after undo (or wayBack)
  int wayBackStatus = 0;
};

class KillSweepTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillSweepTest, AKillAtEverySystemCallLeavesTheOldFileOrTheNewOne) {
  const KillCase& c = GetParam();
  const std::optional<std::string> strace = FindOnPath("strace");
  ASSERT_TRUE(strace.has_value())
      << "strace is not on PATH; bash tools/install-deps.sh test installs it";
  TempDir dir;
  SongFileBytes before = FixtureFile(c);
  std::optional<HistoryStart> history;
  if (!c.wayBack.empty()) {
    // One change recorded before the run, so that the run's change is the
    // second and an undo after a kill that left the old file has one to take.
    const auto start = dir.Path() / "start";
    std::filesystem::create_directories(start);
    WriteFileBytes(start / "SONGS.DAT", *before);
    ASSERT_EQ(RunQuavsongs(start, {"history", "--on"}).status, 0);
    ASSERT_EQ(RunQuavsongs(start, {"set", "1", "--title", "Before the kill"}).status, 0);
    history = HistoryStart{*before, ReadFileBytes(start / "SONGS.HIS" / "HISTORY.LOG")};
    before = ReadFileBytes(start / "SONGS.DAT");
  }

  // The run to its end, counted.
  const RunPlace counted{dir / "counted"};
  PrepareRun(counted, c, before, history);
  const auto summary = dir.Path() / "summary";
  ASSERT_EQ(RunUnderStrace(*strace, counted, {"-f", "-c", "-o", summary.string()}, c), 0)
      << ReadFileBytes(counted.Output());
  const SongFileBytes after = SongFileIn(counted);
  ASSERT_TRUE(after.has_value());
  ASSERT_NE(after, before);
  // A run to its end leaves the backup it was asked for, or the older one.
  const SongFileBytes backupAfter = FileIn(counted, "SONGS.BAK");
  if (before) {
    EXPECT_EQ(backupAfter, c.keepsBackup ? before : SongFileBytes(kOlderBackup));
  } else {
    EXPECT_EQ(backupAfter, std::nullopt);
  }

  std::vector<KillPoint> points;
  std::string calls;
  for (const auto& [name, count] : CallCounts(summary)) {
    if (KilledAtNothing(name)) continue;
    for (long n = 1; n <= count; ++n) points.push_back(KillPoint{name, n});
    calls += " " + name + " " + std::to_string(count);
  }
  ASSERT_FALSE(points.empty()) << "no system calls in the summary";
  EXPECT_EQ(CallCounts(summary).contains("linkat"),
            c.writesAhead && UnnamedFilesIn(counted.Work().string()))
      << calls;

  std::vector<KillOutcome> outcomes(points.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&](unsigned worker) {
    const RunPlace run{dir / ("kill" + std::to_string(worker))};
    for (std::size_t i; (i = next.fetch_add(1)) < points.size();) {
      const KillPoint& point = points[i];
      PrepareRun(run, c, before, history);
      outcomes[i].status = RunUnderStrace(
          *strace, run,
          {"-f", "-o", "/dev/null", "-e", "trace=" + point.call, "-e",
           "inject=" + point.call + ":signal=KILL:when=" + std::to_string(point.occurrence)},
          c);
      outcomes[i].file = SongFileIn(run);
      outcomes[i].backup = FileIn(run, "SONGS.BAK");
      if (history && (outcomes[i].file == before || outcomes[i].file == after)) {
        const bool isNew = outcomes[i].file == after;
        outcomes[i].wayBackStatus =
            RunQuavsongs(run.Work(), isNew ? c.wayBack : std::vector<std::string>{"undo"}).status;
        outcomes[i].afterWayBack = SongFileIn(run);
      }
    }
  };
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 2u, kMostWorkers);
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work, w);
  for (std::thread& thread : threads) thread.join();

  int oldFiles = 0;
  int newFiles = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const KillPoint& point = points[i];
    const KillOutcome& outcome = outcomes[i];
    const std::string where = point.call + " #" + std::to_string(point.occurrence);
    EXPECT_EQ(outcome.status, 128 + SIGKILL) << "not killed at " << where;
    // The backup is the older one, none (between its removal and the new
    // link) or the old file whole, and that once the new file is in place.
    bool backupFine = !outcome.backup;
    if (before && !c.keepsBackup) backupFine = outcome.backup == kOlderBackup;
    if (before && c.keepsBackup) {
      backupFine = outcome.file == after ? outcome.backup == before
                                         : !outcome.backup || outcome.backup == kOlderBackup ||
                                               outcome.backup == before;
    }
    EXPECT_TRUE(backupFine) << "killed at " << where << ": SONGS.BAK "
                            << (outcome.backup ? std::to_string(outcome.backup->size()) + " bytes"
                                               : std::string("missing"));
    if (history && (outcome.file == before || outcome.file == after)) {
      // The history agrees with the file the kill left: the way back gives
      // the file before it, byte for byte.
      const bool isNew = outcome.file == after;
      EXPECT_EQ(outcome.wayBackStatus, 0) << "killed at " << where;
      EXPECT_TRUE(outcome.afterWayBack == (isNew ? before : SongFileBytes(history->base)))
          << "killed at " << where << " leaving the " << (isNew ? "new" : "old")
          << " file: the way back did not give the file before";
    }
    if (outcome.file == before) {
      ++oldFiles;
    } else if (outcome.file == after) {
      ++newFiles;
    } else {
      ADD_FAILURE() << "killed at " << where << ": SONGS.DAT "
                    << (outcome.file ? std::to_string(outcome.file->size()) + " bytes"
                                     : std::string("missing"))
                    << " is neither the old file nor the new one";
    }
  }
  std::printf("%s: %zu kill points (%s): %d left the old file, %d the new one\n  calls:%s\n",
              c.name, points.size(), before ? "old file there" : "no file before", oldFiles,
              newFiles, calls.c_str());
  RecordProperty("kill_points", static_cast<int>(points.size()));
  EXPECT_GT(oldFiles, 0);
  EXPECT_GT(newFiles, 0);
}

const char kQuavedit[] = QUAVEDIT_BINARY;
const char kQuavsongs[] = QUAVSONGS_BINARY;
// From the menu through the song to its confirmation; then the input ends at
// the menu and the program ends with status 0.
const char kAddKeys[] = "13a clue\rits second line\rKilled Title\rlyrics\rmore\rA";

INSTANTIATE_TEST_SUITE_P(
    Operations, KillSweepTest,
    ::testing::Values(
        KillCase{"AddCreatingTheFile", kQuavedit, {"QUAV.CFG"}, kAddKeys, Fixture::kNone, 0},
        KillCase{"AddToAFileOf4", kQuavedit, {"QUAV.CFG"}, kAddKeys, Fixture::kSongs, 4},
        KillCase{"DeleteFromAFileOf8", kQuavedit, {"QUAV.CFG"}, "34\rY", Fixture::kSongs, 8},
        KillCase{"ImportCreatingTheFile",
                 kQuavsongs,
                 {"import", "--mark", std::to_string(kMark), "new.csv"},
                 "",
                 Fixture::kNone,
                 0,
                 false,
                 true},
        KillCase{"ImportIntoAFileOf4",
                 kQuavsongs,
                 {"import", "--mark", std::to_string(kMark), "new.csv"},
                 "",
                 Fixture::kSongs,
                 4,
                 false,
                 true},
        KillCase{"ImportReplacingAFileOf4",
                 kQuavsongs,
                 {"import", "--replace", "new.csv"},
                 "",
                 Fixture::kSongs,
                 4,
                 true,
                 true},
        KillCase{
            "RepairAMisnumberedSong", kQuavsongs, {"repair"}, "", Fixture::kMisnumbered, 0, true},
        KillCase{"ReplaceSong2Of4",
                 kQuavsongs,
                 {"set", "2", "--title", "Killed"},
                 "",
                 Fixture::kSongs,
                 4},
        KillCase{"AppendASongTo4",
                 kQuavsongs,
                 {"add", "--level", "2", "--title", "Killed"},
                 "",
                 Fixture::kSongs,
                 4},
        KillCase{"MoveSong1To4", kQuavsongs, {"move", "1", "4"}, "", Fixture::kSongs, 4},
        KillCase{"DeleteSong2Of4", kQuavsongs, {"delete", "2"}, "", Fixture::kSongs, 4},
        KillCase{"AddToAFileOf4WithHistory",
                 kQuavedit,
                 {"QUAV.CFG"},
                 kAddKeys,
                 Fixture::kSongs,
                 4,
                 false,
                 false,
                 {"undo"}},
        KillCase{"DeleteFromAFileOf8WithHistory",
                 kQuavedit,
                 {"QUAV.CFG"},
                 "34\rY",
                 Fixture::kSongs,
                 8,
                 false,
                 false,
                 {"undo"}},
        KillCase{"ReplaceSong2Of4WithHistory",
                 kQuavsongs,
                 {"set", "2", "--title", "Killed"},
                 "",
                 Fixture::kSongs,
                 4,
                 false,
                 false,
                 {"undo"}},
        KillCase{"ImportReplacingAFileOf4WithHistory",
                 kQuavsongs,
                 {"import", "--replace", "new.csv"},
                 "",
                 Fixture::kSongs,
                 4,
                 true,
                 true,
                 {"undo"}},
        // The undo of the change before: after the new file, redo gives back the old.
        KillCase{"UndoWithHistory",
                 kQuavsongs,
                 {"undo"},
                 "",
                 Fixture::kSongs,
                 4,
                 false,
                 false,
                 {"redo"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
