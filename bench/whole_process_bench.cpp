// The real quavsongs as whole processes on the largest file, each beside its
// floor (bench/floor_process.cpp) run the same way, so both pay a process's
// start and exit: export in both formats against reading SONGS.DAT and
// writing as many bytes, import --replace (CSV, JSON Lines from a file and
// from standard input, a CSV whose every character is accented) against
// reading the input and one durable copy, check against reading the file.
// Peak memory comes with each run; repair is measured for its memory alone.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "bench/bench_files.h"
#include "bench/measured_process.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"

namespace quav::bench {
namespace {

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

// The largest file with every text character replaced by an accented letter
// (two bytes each in UTF-8), lengths kept: the import's slow path throughout.
std::string AccentedLargestFile() {
  static const char kAccented[] = {'\x82', '\x81', '\xA4', '\xE1', '\x84', '\x94', '\x85', '\x87'};
  std::string bytes = SongFileBytes(kMaxSongs);
  const auto accent = [](std::span<const std::uint8_t> stored) {
    std::string plain(stored.size(), ' ');
    UnscrambleBytes(stored.data(), stored.size(), plain.data());
    for (char& c : plain) c = kAccented[static_cast<unsigned char>(c) % sizeof kAccented];
    return plain;
  };
  for (std::size_t k = 1; k <= static_cast<std::size_t>(kMaxSongs); ++k) {
    RecordBytes record;
    std::copy_n(bytes.data() + k * kSongRecordSize, kSongRecordSize, record.begin());
    const StoredSongFields fields(record);
    const std::string clue = accent(fields.Clue());
    const std::string title = accent(fields.Title());
    const std::string lyrics = accent(fields.Lyrics());
    EncodeSong({.level = fields.Level(),
                .clue = clue,
                .title = title,
                .lyrics = lyrics,
                .number = fields.Number()},
               record);
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<long>(k * kSongRecordSize));
  }
  return bytes;
}

enum class Setup { kSongFile, kDamagedSongFile, kAccentedSongFile };

const std::string& SongFile(Setup setup) {
  static const std::string plain = SongFileBytes(kMaxSongs);
  static const std::string damaged = DamagedLargestFile();
  static const std::string accented = AccentedLargestFile();
  switch (setup) {
    case Setup::kDamagedSongFile:
      return damaged;
    case Setup::kAccentedSongFile:
      return accented;
    case Setup::kSongFile:
      break;
  }
  return plain;
}

long long FileSize(const std::string& name) {
  struct stat info {};
  return ::stat(name.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// A program run `program args`, standard input from `input`, output to
// out.txt, in a directory holding SONGS.DAT and its exports: songs.csv and
// songs.jsonl. "{csv}" and "{jsonl}" in `args` stand for their sizes.
void RunProcess(benchmark::State& state, const char* program, const std::string& input,
                std::string args, Setup setup = Setup::kSongFile) {
  BenchDirectory directory;
  const std::string& songFile = SongFile(setup);
  WriteFileSynced("SONGS.DAT", songFile);
  WriteFileSynced("empty.txt", "");
  for (const char* format : {"csv", "jsonl"}) {
    const ProcessRun run = RunMeasured("empty.txt", "out.txt", QUAVSONGS_BINARY,
                                       std::string("export --format ") + format + " -o songs." +
                                           format);
    const std::string marker = std::string("{") + format + "}";
    if (run.status != 0 || FileSize(std::string("songs.") + format) < 0) {
      state.SkipWithError("the export that makes the inputs failed");
      return;
    }
    if (auto at = args.find(marker); at != std::string::npos) {
      args.replace(at, marker.size(), std::to_string(FileSize(std::string("songs.") + format)));
    }
  }
  long peak = 0;
  for (auto _ : state) {
    if (setup == Setup::kDamagedSongFile) WriteFileSynced("SONGS.DAT", songFile);
    const ProcessRun run = RunMeasured(input, "out.txt", program, args);
    if (run.status != 0) {
      state.SkipWithError((std::string(program) + " " + args + " ended with status " +
                           std::to_string(run.status))
                              .c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    if (run.peakKiB > peak) peak = run.peakKiB;
  }
  // What each run left must still be the file it started from.
  if (setup != Setup::kDamagedSongFile && program == std::string(QUAVSONGS_BINARY) &&
      ReadFileText("SONGS.DAT") != songFile) {
    state.SkipWithError(("quavsongs " + args + " changed SONGS.DAT").c_str());
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
}

void RunQuavsongs(benchmark::State& state, const std::string& input, const std::string& args,
                  Setup setup = Setup::kSongFile) {
  RunProcess(state, QUAVSONGS_BINARY, input, args, setup);
}
void RunFloor(benchmark::State& state, const std::string& input, const std::string& args,
              Setup setup = Setup::kSongFile) {
  RunProcess(state, FLOOR_BINARY, input, args, setup);
}

void BM_QuavsongsExportCsv(benchmark::State& state) { RunQuavsongs(state, "empty.txt", "export"); }
void BM_FloorExportCsv(benchmark::State& state) {
  RunFloor(state, "empty.txt", "write SONGS.DAT {csv}");
}
void BM_QuavsongsExportJsonl(benchmark::State& state) {
  RunQuavsongs(state, "empty.txt", "export --format jsonl -o export.jsonl");
}
void BM_FloorExportJsonl(benchmark::State& state) {
  RunFloor(state, "empty.txt", "write SONGS.DAT {jsonl} export.jsonl");
}
void BM_QuavsongsImportCsv(benchmark::State& state) {
  RunQuavsongs(state, "empty.txt", "import --replace songs.csv");
}
void BM_QuavsongsImportJsonl(benchmark::State& state) {
  RunQuavsongs(state, "empty.txt", "import --replace songs.jsonl");
}
void BM_QuavsongsImportJsonlStdin(benchmark::State& state) {
  RunQuavsongs(state, "songs.jsonl", "import --replace --format jsonl -");
}
void BM_QuavsongsImportAccentedCsv(benchmark::State& state) {
  RunQuavsongs(state, "empty.txt", "import --replace songs.csv", Setup::kAccentedSongFile);
}
void BM_FloorImportCsv(benchmark::State& state) {
  RunFloor(state, "empty.txt", "replace songs.csv SONGS.DAT");
}
// The same copy with its writeback started chunk by chunk, as quavsongs
// starts its own: what the overlap of writing and syncing gains on its own.
void BM_FloorHintedImportCsv(benchmark::State& state) {
  RunFloor(state, "empty.txt", "replace-hinted songs.csv SONGS.DAT");
}
void BM_FloorHintedImportAccentedCsv(benchmark::State& state) {
  RunFloor(state, "empty.txt", "replace-hinted songs.csv SONGS.DAT", Setup::kAccentedSongFile);
}
void BM_FloorImportJsonl(benchmark::State& state) {
  RunFloor(state, "empty.txt", "replace songs.jsonl SONGS.DAT");
}
void BM_FloorImportJsonlStdin(benchmark::State& state) {
  RunFloor(state, "songs.jsonl", "replace /dev/stdin SONGS.DAT");
}
void BM_FloorImportAccentedCsv(benchmark::State& state) {
  RunFloor(state, "empty.txt", "replace songs.csv SONGS.DAT", Setup::kAccentedSongFile);
}
void BM_QuavsongsCheck(benchmark::State& state) {
  RunQuavsongs(state, "empty.txt", "check --mark " + std::to_string(kHeaderMark));
}
void BM_FloorCheck(benchmark::State& state) { RunFloor(state, "empty.txt", "read SONGS.DAT"); }
void BM_QuavsongsRepair(benchmark::State& state) {
  RunQuavsongs(state, "empty.txt", "repair", Setup::kDamagedSongFile);
}

BENCHMARK(BM_QuavsongsExportCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorExportCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsExportJsonl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorExportJsonl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsImportCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorImportCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorHintedImportCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorHintedImportAccentedCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsImportJsonl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorImportJsonl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsImportJsonlStdin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorImportJsonlStdin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsImportAccentedCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorImportAccentedCsv)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsCheck)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorCheck)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuavsongsRepair)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quav::bench
