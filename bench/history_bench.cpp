// The history's costs as whole quavsongs processes on the largest file, each
// beside the floor of the work it must do: a one-song change with and
// without a history against one durable copy (floor_process's replace), an
// undo of it against the same copy, and history -n 100 on a history of a
// hundred one-song changes. The size of that history is a counter.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "bench/bench_files.h"
#include "bench/measured_process.h"
#include "songfile/song_record.h"

namespace quav::bench {
namespace {

long long FileSize(const char* name) {
  struct stat info {};
  return ::stat(name, &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

bool Quavsongs(const std::string& args) {
  return RunMeasured("empty.txt", "out.txt", QUAVSONGS_BINARY, args).status == 0;
}

// The largest SONGS.DAT, with a history of `changes` one-song changes when
// `history` is set.
bool Prepare(bool history, int changes) {
  WriteFileSynced("SONGS.DAT", SongFileBytes(kMaxSongs));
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
  if (history) state.counters["history_bytes"] = static_cast<double>(FileSize("SONGS.HIS"));
}

// An undo of a one-song change, timed; the redo that puts it back is not.
void UndoOfOneSongChange(benchmark::State& state) {
  BenchDirectory directory;
  if (!Prepare(true, 1)) {
    state.SkipWithError("the history could not be begun");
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
  state.counters["peak_KiB"] = static_cast<double>(peak);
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
  state.counters["history_bytes"] = static_cast<double>(FileSize("SONGS.HIS"));
}

void DurableCopyFloor(benchmark::State& state, const Launch& floor) {
  BenchDirectory directory;
  Prepare(false, 0);
  WriteFileSynced("copy.dat", SongFileBytes(kMaxSongs));
  for (auto _ : state) {
    const ProcessRun run = RunMeasured("empty.txt", "out.txt", floor, "replace copy.dat SONGS.DAT");
    if (run.status != 0) {
      state.SkipWithError("the floor failed");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
}

// Each registered under the name the table of bench_main.cpp looks for.
const bool kRegistered = [] {
  benchmark::RegisterBenchmark(
      "BM_QuavsongsSetWithoutHistory",
      [](benchmark::State& state) { OneSongChange(state, false, LinuxQuavsongs()); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "BM_QuavsongsSetWithHistory",
      [](benchmark::State& state) { OneSongChange(state, true, LinuxQuavsongs()); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_QuavsongsUndoOfASet", UndoOfOneSongChange)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      "BM_FloorOneSongChange",
      [](benchmark::State& state) { DurableCopyFloor(state, LinuxFloor()); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  // The Windows build's one-song change and its floor under Wine, beside
  // these in the same run (tools/bench.sh --windows).
  if (HaveWine()) {
    benchmark::RegisterBenchmark(
        "BM_WineQuavsongsSetWithHistory",
        [](benchmark::State& state) { OneSongChange(state, true, WineQuavsongs()); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        "BM_WineFloorOneSongChange",
        [](benchmark::State& state) { DurableCopyFloor(state, WineFloor()); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_QuavsongsHistoryList100", ListHundred)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
}  // namespace quav::bench
