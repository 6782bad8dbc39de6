// Peak resident memory of the real program listing the largest file, each
// run a whole process: quavedit started on a config file with its keys from
// a file and its output to a file, measured by getrusage through peak_rss.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_files.h"
#include "bench/measured_process.h"

namespace quav::bench {
namespace {

ProcessRun RunProgram(const std::string& keysFile, const std::string& outputFile) {
  return RunMeasured(keysFile, outputFile, QUAVEDIT_BINARY, "QUAV.CFG");
}

// keys: what is typed after start-up; "4" at the end quits from the menu.
void RunProcess(benchmark::State& state, std::int32_t songs, const std::string& keys,
                const std::string& expected) {
  BenchDirectory directory;
  WriteFileSynced("QUAV.CFG", "HeaderMark = " + std::to_string(kHeaderMark) + "\n");
  if (songs >= 0) WriteFileSynced("SONGS.DAT", SongFileBytes(songs));
  WriteFileSynced("keys.txt", keys + "4");
  long peak = 0;
  for (auto _ : state) {
    const ProcessRun run = RunProgram("keys.txt", "out.txt");
    if (run.status != 0) {
      state.SkipWithError(("quavedit ended with status " + std::to_string(run.status)).c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    if (run.peakKiB > peak) peak = run.peakKiB;
  }
  std::string output(static_cast<std::size_t>(std::filesystem::file_size("out.txt")), '\0');
  if (std::FILE* file = std::fopen("out.txt", "rb")) {
    output.resize(std::fread(output.data(), 1, output.size(), file));
    std::fclose(file);
  }
  if (output.find(expected) == std::string::npos) {
    state.SkipWithError(("the output lacks \"" + expected + "\"").c_str());
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
}

// Start-up and quit: the program's own size, against which a listing is seen.
void BM_ProcessIdle(benchmark::State& state) { RunProcess(state, -1, "", "4. Exit"); }

void BM_ProcessList(benchmark::State& state, char order) {
  const auto songs = static_cast<std::int32_t>(state.range(0));
  // One key for each pause of 22 lines, one for the last "Any key".
  const std::string keys =
      std::string("2") + order + "S" + std::string(static_cast<std::size_t>(songs / 22 + 1), ' ');
  RunProcess(state, songs, keys, "                    Bonus: ");
}

void BM_ProcessListNumeric(benchmark::State& state) { BM_ProcessList(state, 'N'); }
void BM_ProcessListAlphabetical(benchmark::State& state) { BM_ProcessList(state, 'A'); }

BENCHMARK(BM_ProcessIdle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessListNumeric)->Arg(32767)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessListAlphabetical)->Arg(32767)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quav::bench
