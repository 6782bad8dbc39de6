// Peak resident memory of the real quavsongs, each run a whole process, for
// every subcommand on the largest file: export in both formats, import
// --replace from a file and from standard input, check, and repair of a file
// whose every number is wrong and whose last record is cut short. Each
// streams its songs, so none should need the file's 13 MB in memory.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/measured_process.h"
#include "songfile/song_record.h"

namespace quav::bench {
namespace {

// quavsongs with `args`, standard input from `input`, output to out.txt.
ProcessRun RunQuavsongs(const std::string& input, const std::string& args) {
  return RunMeasured(input, "out.txt", QUAVSONGS_BINARY, args);
}

// Every number one too high and the last record cut to half: repair
// renumbers all 32767 songs and drops the partial record.
std::string DamagedLargestFile() {
  std::string bytes = SongFileBytes(kMaxSongs);
  for (std::size_t k = 1; k <= static_cast<std::size_t>(kMaxSongs); ++k) {
    const std::size_t at = k * kSongRecordSize + kNumberOffset;
    const auto number = static_cast<std::uint16_t>(k + 1);
    bytes[at] = static_cast<char>(number & 0xFF);
    bytes[at + 1] = static_cast<char>(number >> 8);
  }
  bytes.resize(bytes.size() - kSongRecordSize / 2);
  return bytes;
}

enum class Setup { kSongFile, kDamagedSongFile };

void RunProcess(benchmark::State& state, const std::string& input, const std::string& args,
                Setup setup = Setup::kSongFile) {
  BenchDirectory directory;
  const std::string songFile =
      setup == Setup::kSongFile ? SongFileBytes(kMaxSongs) : DamagedLargestFile();
  WriteFileSynced("SONGS.DAT", songFile);
  WriteFileSynced("empty.txt", "");
  // An import's input is the export of the same file.
  for (const char* format : {"csv", "jsonl"}) {
    if (args.find("import") == std::string::npos) break;
    const ProcessRun run =
        RunQuavsongs("empty.txt", std::string("export --format ") + format + " -o songs." + format);
    if (run.status != 0) {
      state.SkipWithError("the export that makes the import input failed");
      return;
    }
  }
  long peak = 0;
  for (auto _ : state) {
    if (setup == Setup::kDamagedSongFile) WriteFileSynced("SONGS.DAT", songFile);
    const ProcessRun run = RunQuavsongs(input, args);
    if (run.status != 0) {
      state.SkipWithError(("quavsongs " + args + " ended with status " + std::to_string(run.status))
                              .c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    if (run.peakKiB > peak) peak = run.peakKiB;
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
}

void BM_QuavsongsExportCsv(benchmark::State& state) { RunProcess(state, "empty.txt", "export"); }
void BM_QuavsongsExportJsonl(benchmark::State& state) {
  RunProcess(state, "empty.txt", "export --format jsonl -o export.jsonl");
}
void BM_QuavsongsImportCsv(benchmark::State& state) {
  RunProcess(state, "empty.txt", "import --replace songs.csv");
}
void BM_QuavsongsImportJsonlStdin(benchmark::State& state) {
  RunProcess(state, "songs.jsonl", "import --replace --format jsonl -");
}
void BM_QuavsongsCheck(benchmark::State& state) {
  RunProcess(state, "empty.txt", "check --mark " + std::to_string(kHeaderMark));
}
void BM_QuavsongsRepair(benchmark::State& state) {
  RunProcess(state, "empty.txt", "repair", Setup::kDamagedSongFile);
}

BENCHMARK(BM_QuavsongsExportCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsExportJsonl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsImportCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsImportJsonlStdin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsCheck)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsRepair)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quav::bench
