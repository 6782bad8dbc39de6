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
#include <vector>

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
    case Setup::kDamagedSongFile: return damaged;
    case Setup::kAccentedSongFile: return accented;
    case Setup::kSongFile: break;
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
void RunProcess(benchmark::State& state, const Launch& program, const std::string& input,
                std::string args, Setup setup = Setup::kSongFile) {
  BenchDirectory directory;
  const std::string& songFile = SongFile(setup);
  WriteFileSynced("SONGS.DAT", songFile);
  WriteFileSynced("empty.txt", "");
  for (const char* format : {"csv", "jsonl"}) {
    const ProcessRun run =
        RunMeasured("empty.txt", "out.txt", LinuxQuavsongs(),
                    std::string("export --format ") + format + " -o songs." + format);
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
      state.SkipWithError((program.program + " " + program.leading + " " + args +
                           " ended with status " + std::to_string(run.status))
                              .c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    if (run.peakKiB > peak) peak = run.peakKiB;
  }
  // What each run left must still be the file it started from.
  const bool quavsongs = program == LinuxQuavsongs() || (HaveWine() && program == WineQuavsongs());
  if (setup != Setup::kDamagedSongFile && quavsongs && ReadFileText("SONGS.DAT") != songFile) {
    state.SkipWithError(("quavsongs " + args + " changed SONGS.DAT").c_str());
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
}

// One whole-process figure: the program, what its standard input is, its
// arguments and the SONGS.DAT it starts from.
struct ProcessFigure {
  const char* name;
  Launch program;
  const char* input;
  std::string args;
  Setup setup = Setup::kSongFile;
};

const ProcessFigure kProcessFigures[] = {
    {"BM_QuavsongsExportCsv", LinuxQuavsongs(), "empty.txt", "export"},
    {"BM_FloorExportCsv", LinuxFloor(), "empty.txt", "write SONGS.DAT {csv}"},
    {"BM_QuavsongsExportJsonl", LinuxQuavsongs(), "empty.txt",
     "export --format jsonl -o export.jsonl"},
    {"BM_FloorExportJsonl", LinuxFloor(), "empty.txt", "write SONGS.DAT {jsonl} export.jsonl"},
    {"BM_QuavsongsImportCsv", LinuxQuavsongs(), "empty.txt", "import --replace songs.csv"},
    {"BM_FloorImportCsv", LinuxFloor(), "empty.txt", "replace songs.csv SONGS.DAT"},
    // The same copy with its writeback started chunk by chunk, as quavsongs
    // starts its own: what the overlap of writing and syncing gains on its own.
    {"BM_FloorHintedImportCsv", LinuxFloor(), "empty.txt", "replace-hinted songs.csv SONGS.DAT"},
    {"BM_FloorHintedImportAccentedCsv", LinuxFloor(), "empty.txt",
     "replace-hinted songs.csv SONGS.DAT", Setup::kAccentedSongFile},
    {"BM_QuavsongsImportJsonl", LinuxQuavsongs(), "empty.txt", "import --replace songs.jsonl"},
    {"BM_FloorImportJsonl", LinuxFloor(), "empty.txt", "replace songs.jsonl SONGS.DAT"},
    {"BM_QuavsongsImportJsonlStdin", LinuxQuavsongs(), "songs.jsonl",
     "import --replace --format jsonl -"},
    {"BM_FloorImportJsonlStdin", LinuxFloor(), "songs.jsonl", "replace /dev/stdin SONGS.DAT"},
    {"BM_QuavsongsImportAccentedCsv", LinuxQuavsongs(), "empty.txt", "import --replace songs.csv",
     Setup::kAccentedSongFile},
    {"BM_FloorImportAccentedCsv", LinuxFloor(), "empty.txt", "replace songs.csv SONGS.DAT",
     Setup::kAccentedSongFile},
    {"BM_QuavsongsCheck", LinuxQuavsongs(), "empty.txt",
     "check --mark " + std::to_string(kHeaderMark)},
    {"BM_FloorCheck", LinuxFloor(), "empty.txt", "read SONGS.DAT"},
    {"BM_QuavsongsRepair", LinuxQuavsongs(), "empty.txt", "repair", Setup::kDamagedSongFile},
    // A start that does nothing else: what a process costs before its work.
    {"BM_QuavsongsVersion", LinuxQuavsongs(), "empty.txt", "--version"},
};

// The Windows build's figures under Wine, on the same files in the same run
// (tools/bench.sh --windows): each run pays Wine's start-up, measured on its
// own by --version and by the floor, which does the floor's I/O through
// Windows's own calls.
std::vector<ProcessFigure> WineFigures() {
  if (!HaveWine()) return {};
  const Launch quavsongs = WineQuavsongs();
  const Launch floor = WineFloor();
  return {
      {"BM_WineQuavsongsVersion", quavsongs, "empty.txt", "--version"},
      {"BM_WineFloorVersion", floor, "empty.txt", "--version"},
      {"BM_WineQuavsongsExportCsv", quavsongs, "empty.txt", "export"},
      {"BM_WineFloorExportCsv", floor, "empty.txt", "write SONGS.DAT {csv}"},
      {"BM_WineQuavsongsExportJsonl", quavsongs, "empty.txt",
       "export --format jsonl -o export.jsonl"},
      {"BM_WineFloorExportJsonl", floor, "empty.txt", "write SONGS.DAT {jsonl} export.jsonl"},
      {"BM_WineQuavsongsImportCsv", quavsongs, "empty.txt", "import --replace songs.csv"},
      {"BM_WineFloorImportCsv", floor, "empty.txt", "replace songs.csv SONGS.DAT"},
      {"BM_WineQuavsongsImportJsonl", quavsongs, "empty.txt", "import --replace songs.jsonl"},
      {"BM_WineFloorImportJsonl", floor, "empty.txt", "replace songs.jsonl SONGS.DAT"},
  };
}

// Each figure registered under its name as the program starts, timed by
// the run's own clock.
const bool kRegistered = [] {
  static const std::vector<ProcessFigure> wine = WineFigures();
  std::vector<const ProcessFigure*> figures;
  for (const ProcessFigure& figure : kProcessFigures) figures.push_back(&figure);
  for (const ProcessFigure& figure : wine) figures.push_back(&figure);
  for (const ProcessFigure* each : figures) {
    const ProcessFigure& figure = *each;
    benchmark::RegisterBenchmark(figure.name,
                                 [&figure](benchmark::State& state) {
                                   RunProcess(state, figure.program, figure.input, figure.args,
                                              figure.setup);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace quav::bench
