// The history's costs as whole quavsongs processes on the largest file, each
// beside the floor of the work it must do: a one-song change with a history
// against one durable copy and one durable append of about a record's bytes
// (floor_process's replace-logged: the new file, then its history entry),
// the same change without a history against the copy alone, an undo and a
// redo of it and the other one-song changes against the copy and append, an
// import replacing every song with the history kept (the file it replaces
// kept whole) against the import's floor, an undo of that import against the
// durable copy, and history -n 100 on a history of a hundred one-song
// changes. The size of that history is a counter, and each row keeps the
// command's peak memory.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bench/bench_files.h"
#include "bench/measured_process.h"
#include "songfile/song_record.h"
#include "tests/generator/song_generator.h"

namespace quav::bench {
namespace {

// About what a one-song change's history entry takes: the record it keeps
// (401 bytes) and the frame around it.
constexpr const char* kEntryBytes = "430";

long long FileSize(const char* name) {
  struct stat info {};
  return ::stat(name, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// What SONGS.HIS takes: the file, or every file in the folder.
double HistoryBytes() {
  std::error_code error;
  if (!std::filesystem::is_directory("SONGS.HIS", error)) {
    return static_cast<double>(FileSize("SONGS.HIS"));
  }
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator("SONGS.HIS")) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return static_cast<double>(bytes);
}

bool Quavsongs(const std::string& args) {
  return RunMeasured("empty.txt", "out.txt", QUAVSONGS_BINARY, args).status == 0;
}

// A SONGS.DAT of `songs` songs, with a history of `changes` one-song changes
// when `history` is set.
bool Prepare(bool history, int changes, std::int32_t songs = kMaxSongs) {
  WriteFileSynced("SONGS.DAT", SongFileBytes(songs));
  WriteFileSynced("empty.txt", "");
  if (!history) return true;
  if (!Quavsongs("history --on")) return false;
  for (int i = 1; i <= changes; ++i) {
    if (!Quavsongs("set " + std::to_string(i * 300) + " --title 'Change " + std::to_string(i) +
                   "'")) {
      return false;
    }
  }
  return true;
}

// `set 100` with two titles in turn, so every run changes one song.
void OneSongChange(benchmark::State& state, bool history, const Launch& quavsongs) {
  BenchDirectory directory;
  if (!Prepare(history, 0)) {
    state.SkipWithError("the history could not be begun");
    return;
  }
  long peak = 0;
  int turn = 0;
  for (auto _ : state) {
    const ProcessRun run = RunMeasured("empty.txt", "out.txt", quavsongs,
                                       std::string("set 100 --title ") + (turn++ % 2 ? "A" : "B"));
    if (run.status != 0) {
      state.SkipWithError("set failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakKiB);
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
  if (history) state.counters["history_bytes"] = HistoryBytes();
}

// Times `command` (its arguments, as the shell takes them) at each turn, and
// runs `back` after it untimed, so that every turn starts from the same file.
// `prepare` makes the file and history first.
template <typename PrepareFiles>
void TimedCommand(benchmark::State& state, PrepareFiles prepare, const std::string& command,
                  const std::string& back) {
  BenchDirectory directory;
  if (!prepare()) {
    state.SkipWithError("the file or its history could not be made");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunMeasured("empty.txt", "out.txt", QUAVSONGS_BINARY, command);
    if (run.status != 0 || (!back.empty() && !Quavsongs(back))) {
      state.SkipWithError((command + " or " + back + " failed").c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakKiB);
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
}

// The largest file, and as many other songs (another seed): an import of
// either's export into the other replaces every song, so the history keeps
// the file it replaces whole. Their exports are a.csv and b.csv.
const std::string& OtherSongs() {
  static const std::string other = test::GenerateSongFile(kMaxSongs, kHeaderMark, 2);
  return other;
}

bool PrepareTwoFiles() {
  WriteFileSynced("empty.txt", "");
  WriteFileSynced("SONGS.DAT", OtherSongs());
  if (!Quavsongs("export -o b.csv")) return false;
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
  if (!Quavsongs("export -o a.csv")) return false;
  std::filesystem::remove_all("SONGS.HIS");  // the exports changed nothing, but be sure
  return Quavsongs("history --on");
}

// import --replace of the other file's songs, in turn, with the history
// kept (and SONGS.BAK, as import --replace keeps by default).
void ImportReplacingWithHistory(benchmark::State& state) {
  BenchDirectory directory;
  if (!PrepareTwoFiles()) {
    state.SkipWithError("the two files could not be made");
    return;
  }
  long peak = 0;
  int turn = 0;
  for (auto _ : state) {
    const ProcessRun run =
        RunMeasured("empty.txt", "out.txt", QUAVSONGS_BINARY,
                    std::string("import --replace ") + (turn++ % 2 == 0 ? "b.csv" : "a.csv"));
    if (run.status != 0) {
      state.SkipWithError("import failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakKiB);
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
  state.counters["history_bytes"] = HistoryBytes();
}

// An undo of an import that replaced every song, timed; the redo that puts
// the import back is not.
void UndoOfAnImport(benchmark::State& state) {
  BenchDirectory directory;
  if (!PrepareTwoFiles() || !Quavsongs("import --replace b.csv")) {
    state.SkipWithError("the import to undo could not be made");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunMeasured("empty.txt", "out.txt", QUAVSONGS_BINARY, "undo");
    if (run.status != 0 || !Quavsongs("redo")) {
      state.SkipWithError("undo or redo failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakKiB);
  }
  if (ReadFileText("SONGS.DAT") != OtherSongs()) {
    state.SkipWithError("the redo did not give back the import");
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
  state.counters["history_bytes"] = HistoryBytes();
}

void ListHundred(benchmark::State& state) {
  BenchDirectory directory;
  if (!Prepare(true, 100)) {
    state.SkipWithError("the history could not be made");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunMeasured("empty.txt", "out.txt", QUAVSONGS_BINARY, "history -n 100");
    if (run.status != 0) {
      state.SkipWithError("history failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakKiB);
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
  // The goal: a hundred one-song changes of the largest file in under 1 MiB.
  state.counters["history_bytes"] = HistoryBytes();
}

// The least a change of the largest file does: a durable copy, with `log`
// one durable append of an entry's bytes to a second file as well.
void Floor(benchmark::State& state, bool log, const Launch& floor) {
  BenchDirectory directory;
  Prepare(false, 0);
  WriteFileSynced("copy.dat", SongFileBytes(kMaxSongs));
  const std::string args =
      log ? std::string("replace-logged copy.dat SONGS.DAT floor.log ") + kEntryBytes
          : std::string("replace copy.dat SONGS.DAT");
  for (auto _ : state) {
    const ProcessRun run = RunMeasured("empty.txt", "out.txt", floor, args);
    if (run.status != 0) {
      state.SkipWithError("the floor failed");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
}

void Register(const char* name, void (*run)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, run)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Each registered under the name the table of bench_main.cpp looks for.
const bool kRegistered = [] {
  Register("BM_QuavsongsSetWithoutHistory",
           [](benchmark::State& s) { OneSongChange(s, false, LinuxQuavsongs()); });
  Register("BM_QuavsongsSetWithHistory",
           [](benchmark::State& s) { OneSongChange(s, true, LinuxQuavsongs()); });
  // An undo of a one-song change, timed; the redo that puts it back is not.
  Register("BM_QuavsongsUndoOfASet", [](benchmark::State& s) {
    TimedCommand(
        s, [] { return Prepare(true, 1); }, "undo", "redo");
  });
  Register("BM_QuavsongsRedoOfASet", [](benchmark::State& s) {
    TimedCommand(
        s, [] { return Prepare(true, 1) && Quavsongs("undo"); }, "redo", "undo");
  });
  // The other one-song changes, each taken back by an undo untimed.
  Register("BM_QuavsongsAddWithHistory", [](benchmark::State& s) {
    TimedCommand(
        s, [] { return Prepare(true, 1, kMaxSongs - 1); }, "add --level 1 --title 'Added Song'",
        "undo");
  });
  Register("BM_QuavsongsMoveWithHistory", [](benchmark::State& s) {
    TimedCommand(
        s, [] { return Prepare(true, 1); }, "move 100 32000", "undo");
  });
  Register("BM_QuavsongsDeleteWithHistory", [](benchmark::State& s) {
    TimedCommand(
        s, [] { return Prepare(true, 1); }, "delete 100", "undo");
  });
  Register("BM_QuavsongsImportWithHistory", ImportReplacingWithHistory);
  Register("BM_QuavsongsUndoOfAnImport", UndoOfAnImport);
  Register("BM_FloorOneSongChange", [](benchmark::State& s) { Floor(s, true, LinuxFloor()); });
  Register("BM_FloorDurableCopy", [](benchmark::State& s) { Floor(s, false, LinuxFloor()); });
  // The Windows build's one-song change and its floor under Wine, beside
  // these in the same run (tools/bench.sh --windows).
  if (HaveWine()) {
    Register("BM_WineQuavsongsSetWithHistory",
             [](benchmark::State& s) { OneSongChange(s, true, WineQuavsongs()); });
    Register("BM_WineFloorOneSongChange", [](benchmark::State& s) { Floor(s, true, WineFloor()); });
  }
  Register("BM_QuavsongsHistoryList100", ListHundred);
  return true;
}();

}  // namespace
}  // namespace quav::bench
