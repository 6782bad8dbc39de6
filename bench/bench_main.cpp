// Runs the benchmarks, then prints each figure beside its floor or reference
// with the ratio and the target it must meet. Figures are the median of the
// repetitions of this run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// What one benchmark yielded under its base name. The vectors fill when single repetitions are
// reported, the two medians when the library reports its median aggregate; a run may supply both,
// and Median then prefers the vectors. The -1 marks a median that was not reported.
struct Collected {
  std::vector<double> seconds;     // real time per iteration, one per repetition
  std::vector<double> cpuSeconds;  // process CPU time per iteration
  double medianSeconds = -1;       // the library's medians, when only those are shown
  double medianCpuSeconds = -1;
  double peakKiB = 0;
};

// The adjusted time is per iteration and in the run's own unit, and the multiplier is the number
// of those units in a second: 250 in milliseconds is 250 / 1000 = 0.25 s. This lets benchmarks
// registered with different units be divided by one another.
double Seconds(const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}
double CpuSeconds(const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// Keeps every repetition's figures besides printing them as usual.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  // Called by the library during the run with batches of results. It files the usable ones under
  // their base names, then hands the whole batch to the console reporter, so the normal output
  // stays complete even for runs that are not collected.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // A run that ended in an error adds nothing, so a benchmark whose every repetition failed
      // has no entry and its row reads "no result".
      if (run.error_occurred) continue;
      // Of the aggregates only the median is kept; a mean or a standard deviation would otherwise
      // be taken for a time.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      std::string name = run.benchmark_name();
      // An aggregate's name ends in an underscore and the aggregate's name, hence the extra 1:
      // "BM_Check_median" has 15 characters, and erasing from 15 - 6 - 1 = 8 leaves "BM_Check",
      // the key its repetitions use.
      if (median) name.erase(name.size() - run.aggregate_name.size() - 1);  // "_median"
      Collected& collected = results_[BaseName(name)];
      if (median) {
        // Shown alone when only aggregates are displayed; it then stands for
        // all the repetitions.
        collected.medianSeconds = Seconds(run);
        collected.medianCpuSeconds = CpuSeconds(run);
      } else {
        collected.seconds.push_back(Seconds(run));
        collected.cpuSeconds.push_back(CpuSeconds(run));
      }
      // The largest peak of the repetitions counts, not their median. The median aggregate carries
      // the median of this counter, which cannot exceed that maximum, so it matters only when
      // aggregates are shown alone.
      if (auto peak = run.counters.find("peak_KiB"); peak != run.counters.end()) {
        collected.peakKiB = std::max(collected.peakKiB, peak->second.value);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Returns nullptr for a benchmark that left no figures, for instance one excluded by the filter.
  // An entry is created only together with a time, so a found one has at least one figure to take
  // a median of. The pointer refers into the map and lives as long as the reporter.
  const Collected* Find(const std::string& name) const {
    auto found = results_.find(name);
    return found == results_.end() ? nullptr : &found->second;
  }

 private:
  // "BM_X/32767/repeats:5/manual_time" -> "BM_X/32767"
  static std::string BaseName(std::string name) {
    // Arguments stay in the key, since they tell the variants apart: "BM_Export/csv/repeats:5"
    // becomes "BM_Export/csv". The rows in the tables below must spell their names in this
    // shortened form.
    for (const char* suffix : {"/manual_time", "/real_time"}) {
      if (auto at = name.find(suffix); at != std::string::npos) name.erase(at);
    }
    if (auto at = name.find("/repeats:"); at != std::string::npos) name.erase(at);
    return name;
  }
  std::map<std::string, Collected> results_;
};

// Takes a copy because it sorts, leaving the caller's repetitions in the order they ran. An even
// count averages the middle two: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives (2 + 3) / 2 = 2.5.
// Empty input gives -1, the same mark Collected uses for a missing figure.
double Median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Prefers the median worked out from the repetitions and falls back to the library's when only
// aggregates were displayed. Both sides of a ratio must be asked for with the same `cpu`.
double Median(const Collected& collected, bool cpu) {
  if (cpu) {
    return collected.cpuSeconds.empty() ? collected.medianCpuSeconds : Median(collected.cpuSeconds);
  }
  return collected.seconds.empty() ? collected.medianSeconds : Median(collected.seconds);
}

// Picks the unit by size, so 0.0125 prints as "12.50 ms" and 0.00025 as "250.0 us". Exactly 1 s
// and exactly 1 ms belong to the larger unit.
std::string Time(double seconds) {
  char text[32];
  if (seconds >= 1) {
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  }
  return text;
}

// One line of the main table. The benchmark and reference are looked up by base name, so one
// benchmark can be the figure in one row and the yardstick in another, as BM_ListNumeric/32767 is.
struct Row {
  const char* figure;
  const char* benchmark;
  const char* reference;  // nullptr: absolute
  const char* referenceLabel;
  double limit;      // ratio to stay within; 0: shown only
  bool cpu = false;  // compare CPU time instead of real time
};

// A row with `limited` false shows its peak with the target column left blank.
struct MemoryRow {
  const char* figure;
  const char* benchmark;
  bool limited;
};

// Peak resident memory of whole runs of a program, against `limitMiB`.
void PrintMemoryRows(const CollectingReporter& results, const char* heading, int limitMiB,
                     const std::vector<MemoryRow>& rows) {
  // The column widths here repeat those of the rows below; change them together or the table loses
  // its alignment.
  std::printf("\n%-34s %11s  %-30s %11s\n", heading, "peak RSS", "run time (median)", "target");
  for (const MemoryRow& row : rows) {
    const Collected* figure = results.Find(row.benchmark);
    if (figure == nullptr) {
      std::printf("%-34s %11s\n", row.figure, "no result");
      continue;
    }
    char peak[32];
    std::snprintf(peak, sizeof peak, "%.0f KiB", figure->peakKiB);
    char target[32] = "";
    if (row.limited) {
      // The peak is in KiB and the limit in MiB, so 8 MiB is compared as 8192 KiB. The test is
      // strict: a peak of exactly 8192 KiB is a miss.
      std::snprintf(target, sizeof target, "< %d MiB %s", limitMiB,
                    figure->peakKiB < limitMiB * 1024.0 ? "met" : "MISSED");
    }
    std::printf("%-34s %11s  %-30s %11s\n", row.figure, peak, Time(Median(*figure, false)).c_str(),
                target);
  }
}

// The Windows build under Wine beside this build, run on the same files in
// the same run (tools/bench.sh --windows).
struct WineRow {
  const char* figure;
  const char* onLinux;    // this build's quavsongs
  const char* underWine;  // quavsongs.exe under Wine
  // A suffix rather than a full name, because both floors share it: "ExportCsv" leads to
  // BM_FloorExportCsv and BM_WineFloorExportCsv.
  const char* floor;      // the floor's suffix: BM_Floor... and BM_WineFloor...
};

// Prints two tables over the same rows: whole runs with their target, then the same runs less the
// program's start, beside the floors' I/O.
void PrintWineRows(const CollectingReporter& results) {
  const Collected* wineStart = results.Find("BM_WineQuavsongsVersion");
  const Collected* linuxStart = results.Find("BM_QuavsongsVersion");
  // Both start times are needed, since the second table subtracts them from every row; without
  // either, neither table is printed.
  if (wineStart == nullptr || linuxStart == nullptr) return;
  const std::vector<WineRow> rows = {
      {"export csv to stdout", "BM_QuavsongsExportCsv", "BM_WineQuavsongsExportCsv", "ExportCsv"},
      {"export jsonl -o", "BM_QuavsongsExportJsonl", "BM_WineQuavsongsExportJsonl", "ExportJsonl"},
      {"import --replace csv", "BM_QuavsongsImportCsv", "BM_WineQuavsongsImportCsv", "ImportCsv"},
      {"import --replace jsonl", "BM_QuavsongsImportJsonl", "BM_WineQuavsongsImportJsonl",
       "ImportJsonl"},
      {"set 1 of 32767, history kept", "BM_QuavsongsSetWithHistory",
       "BM_WineQuavsongsSetWithHistory", "OneSongChange"},
  };
  const double wineStartSeconds = Median(*wineStart, false);
  const double linuxStartSeconds = Median(*linuxStart, false);
  const Collected* wineFloorStart = results.Find("BM_WineFloorVersion");
  std::printf("\n%-30s %10s %10s %7s  %-14s\n", "windows build under wine", "linux", "wine",
              "ratio", "target");
  std::printf("%-30s %10s %10s %6.1fx\n", "start: quavsongs --version",
              Time(linuxStartSeconds).c_str(), Time(wineStartSeconds).c_str(),
              wineStartSeconds / linuxStartSeconds);
  // The floor program's start is only informative, so its absence drops this one line and nothing
  // else.
  if (wineFloorStart != nullptr) {
    std::printf("%-30s %10s %10s\n", "start: quav_floor --version", "",
                Time(Median(*wineFloorStart, false)).c_str());
  }
  for (const WineRow& row : rows) {
    const Collected* onLinux = results.Find(row.onLinux);
    const Collected* underWine = results.Find(row.underWine);
    if (onLinux == nullptr || underWine == nullptr) {
      std::printf("%-30s %10s\n", row.figure, "no result");
      continue;
    }
    // Whole processes are compared here, start included: 0.9 s under Wine against 0.5 s is 1.80x
    // and meets the 2.0x target. The verdict uses the unrounded ratio, so 2.004 prints as 2.00x
    // and is still a miss.
    const double ratio = Median(*underWine, false) / Median(*onLinux, false);
    std::printf("%-30s %10s %10s %6.2fx  <= 2.0x %s\n", row.figure,
                Time(Median(*onLinux, false)).c_str(), Time(Median(*underWine, false)).c_str(),
                ratio, ratio <= 2.0 ? "met" : "MISSED");
  }
  // Where Wine's time goes: each run less its program's start (--version
  // under the same system), and the floor's I/O under each system.
  std::printf("\n%-30s %10s %10s %7s %10s %10s %7s %7s %7s\n", "less its start, and floors",
              "linux", "wine", "ratio", "floor lin", "floor wine", "ratio", "q/f lin", "q/f win");
  for (const WineRow& row : rows) {
    const Collected* onLinux = results.Find(row.onLinux);
    const Collected* underWine = results.Find(row.underWine);
    // The first table has already reported this row as having no result, so it is dropped silently
    // here.
    if (onLinux == nullptr || underWine == nullptr) continue;
    // Taking off the start shows how the work itself compares. With 0.30 s and 0.90 s per run and
    // starts of 0.01 s and 0.40 s, the whole runs differ 3.00x but the net times, 0.29 s and 0.50
    // s, only 1.72x.
    const double linuxNet = Median(*onLinux, false) - linuxStartSeconds;
    const double wineNet = Median(*underWine, false) - wineStartSeconds;
    std::printf("%-30s %10s %10s %6.2fx", row.figure, Time(linuxNet).c_str(), Time(wineNet).c_str(),
                wineNet / linuxNet);
    const Collected* linuxFloor = results.Find(std::string("BM_Floor") + row.floor);
    const Collected* wineFloor = results.Find(std::string("BM_WineFloor") + row.floor);
    if (linuxFloor != nullptr && wineFloor != nullptr) {
      const double lf = Median(*linuxFloor, false);
      const double wf = Median(*wineFloor, false);
      // The last two columns divide each whole run by the floor of its own system, so a slower
      // system weighs on both sides. Neither the floors nor these two ratios have a start taken
      // off.
      std::printf(" %10s %10s %6.2fx %6.2fx %6.2fx", Time(lf).c_str(), Time(wf).c_str(), wf / lf,
                  Median(*onLinux, false) / lf, Median(*underWine, false) / wf);
    }
    // The row was begun without a line break so that the floors could follow on it; this ends it
    // whether or not they were found.
    std::printf("\n");
  }
}

// Runs after all benchmarks have finished, because a row may refer to any of them regardless of
// the order they ran in.
void PrintTable(const CollectingReporter& results) {
  // A run of the Windows build beside this one has those figures alone.
  if (const char* windows = std::getenv("QUAV_BENCH_WINDOWS"); windows != nullptr && *windows) {
    PrintWineRows(results);
    std::printf("\nonline CPUs: %ld\n", ::sysconf(_SC_NPROCESSORS_ONLN));
    return;
  }
  // Names are matched as plain strings when the table is printed, so a renamed benchmark or
  // changed argument shows up as "no result" and not as a build error. The largest add appears
  // against its own floor without a target, and against the add to 10 songs with a limit of 1.5,
  // which is what checks that the cost does not grow with the file.
  const std::vector<Row> rows = {
      {"numeric listing, 32767 songs", "BM_ListNumeric/32767", "BM_ListFloor/32767",
       "floor: read + write text", 2.0},
      {"alphabetical listing, 32767 songs", "BM_ListAlphabetical/32767", "BM_ListNumeric/32767",
       "numeric listing", 1.5},
      {"alphabetical listing, 499 songs", "BM_ListAlphabetical/499", nullptr, "", 0},
      {"delete 1 of 32767 songs", "BM_DeleteSong/32767", "BM_DeleteFloor/32767",
       "floor: copy + fsyncs + rename", 1.5},
      {"delete, CPU time", "BM_DeleteSong/32767", "BM_DeleteFloor/32767", "floor, CPU time", 0,
       true},
      {"add to 10 songs", "BM_AddSong/10", "BM_AddFloor/10", "floor: append + fsync", 0},
      {"add to 1000 songs", "BM_AddSong/1000", "BM_AddFloor/1000", "floor: append + fsync", 0},
      {"add to 32766 songs (largest)", "BM_AddSong/32766", "BM_AddFloor/32766",
       "floor: append + fsync", 0},
      {"add to 1000 songs", "BM_AddSong/1000", "BM_AddSong/10", "add to 10 songs", 0},
      {"add to 32766 songs (largest)", "BM_AddSong/32766", "BM_AddSong/10", "add to 10 songs", 1.5},
      // Without the wait for the disk, which dominates the real time above.
      {"add to 1000 songs, CPU time", "BM_AddSong/1000", "BM_AddSong/10",
       "add to 10 songs, CPU time", 0, true},
      {"add to 32766 songs, CPU time", "BM_AddSong/32766", "BM_AddSong/10",
       "add to 10 songs, CPU time", 0, true},
      {"export csv, 32767 songs", "BM_Export/csv", "BM_ExportFloor/csv", "floor: read + write text",
       2.0},
      {"export jsonl, 32767 songs", "BM_Export/jsonl", "BM_ExportFloor/jsonl",
       "floor: read + write text", 2.0},
      {"import --replace csv, 32767", "BM_ImportReplace/csv", "BM_DeleteFloor/32767",
       "floor: copy + fsyncs + rename", 2.0},
      {"import --replace jsonl, 32767", "BM_ImportReplace/jsonl", "BM_DeleteFloor/32767",
       "floor: copy + fsyncs + rename", 2.0},
      {"import --replace csv, CPU time", "BM_ImportReplace/csv", "BM_DeleteFloor/32767",
       "floor, CPU time", 0, true},
      {"check, 32767 songs", "BM_Check", "BM_ReadFloor", "floor: read the file", 1.5},
      {"web: GET /api/songs, 32767", "BM_WebListSongs", "BM_Export/jsonl", "export jsonl", 1.5},
      {"web: GET over loopback, 32767", "BM_WebListSongsOverSocket", "BM_Export/jsonl",
       "export jsonl", 1.5},
      {"web: edit 1 of 32767 songs", "BM_WebEditSong", "BM_WebEditFloor",
       "floor: copy + durable append", 1.5},
      // Whole processes, each against a process doing only its floor's I/O.
      {"process: export csv to stdout", "BM_QuavsongsExportCsv", "BM_FloorExportCsv",
       "floor: read + write bytes", 1.5},
      {"process: export jsonl -o", "BM_QuavsongsExportJsonl", "BM_FloorExportJsonl",
       "floor: read + write bytes", 1.5},
      {"process: import --replace csv", "BM_QuavsongsImportCsv", "BM_FloorImportCsv",
       "floor: read + durable copy", 1.5},
      {"process: import --replace jsonl", "BM_QuavsongsImportJsonl", "BM_FloorImportJsonl",
       "floor: read + durable copy", 1.7},
      {"process: import jsonl from stdin", "BM_QuavsongsImportJsonlStdin",
       "BM_FloorImportJsonlStdin", "floor: read + durable copy", 1.7},
      {"process: import accented csv", "BM_QuavsongsImportAccentedCsv", "BM_FloorImportAccentedCsv",
       "floor: read + durable copy", 1.7},
      {"process: check", "BM_QuavsongsCheck", "BM_FloorCheck", "floor: read the file", 1.3},
      {"process: set, no history", "BM_QuavsongsSetWithoutHistory", "BM_FloorDurableCopy",
       "floor: durable copy", 0},
      {"process: set, history kept", "BM_QuavsongsSetWithHistory", "BM_FloorOneSongChange",
       "floor: copy + durable append", 1.5},
      {"process: undo of a set", "BM_QuavsongsUndoOfASet", "BM_FloorOneSongChange",
       "floor: copy + durable append", 1.5},
      {"process: redo of a set", "BM_QuavsongsRedoOfASet", "BM_FloorOneSongChange",
       "floor: copy + durable append", 0},
      {"process: move, history kept", "BM_QuavsongsMoveWithHistory", "BM_FloorOneSongChange",
       "floor: copy + durable append", 0},
      {"process: delete, history kept", "BM_QuavsongsDeleteWithHistory", "BM_FloorOneSongChange",
       "floor: copy + durable append", 0},
      {"process: add, history kept", "BM_QuavsongsAddWithHistory", nullptr, "", 0},
      {"process: history -n 100", "BM_QuavsongsHistoryList100", nullptr, "", 0},
      // Every song replaced, so the history keeps the file replaced whole.
      {"process: import, history kept", "BM_QuavsongsImportWithHistory", "BM_FloorImportCsv",
       "floor: read + durable copy", 1.5},
      {"process: undo of an import", "BM_QuavsongsUndoOfAnImport", "BM_FloorDurableCopy",
       "floor: durable copy", 1.5},
      // No targets: the floors above copy without writeback hints, as the
      // targets were set against; these show the same imports against a
      // copy that starts its writeback chunk by chunk, as quavsongs does.
      {"process: import csv, hinted floor", "BM_QuavsongsImportCsv", "BM_FloorHintedImportCsv",
       "floor with writeback hints", 0},
      {"process: import accented, hinted", "BM_QuavsongsImportAccentedCsv",
       "BM_FloorHintedImportAccentedCsv", "floor with writeback hints", 0},
  };
  std::printf("\n%-34s %11s  %-30s %11s %7s  %s\n", "figure", "time", "measured against",
              "its time", "ratio", "target");
  for (const Row& row : rows) {
    const Collected* figure = results.Find(row.benchmark);
    if (figure == nullptr) {
      std::printf("%-34s %11s\n", row.figure, "no result");
      continue;
    }
    // The row's `cpu` flag picks the clock here and again for the reference, so CPU time is never
    // divided by real time.
    const double seconds = Median(*figure, row.cpu);
    if (row.reference == nullptr) {
      std::printf("%-34s %11s  %-30s %11s %7s  %s\n", row.figure, Time(seconds).c_str(),
                  "(absolute)", "", "", "");
      continue;
    }
    const Collected* reference = results.Find(row.reference);
    // The figure's own time is still worth showing when its reference did not run, as with a
    // narrow filter; only the ratio and the verdict are lost.
    if (reference == nullptr) {
      std::printf("%-34s %11s  %-30s %11s\n", row.figure, Time(seconds).c_str(), row.referenceLabel,
                  "no result");
      continue;
    }
    const double base = Median(*reference, row.cpu);
    // Above 1 means slower than the reference: 30 ms against 20 ms is 1.50x, which just meets a
    // limit of 1.5. The limit is tested before rounding, so 1.504 also prints as 1.50x but is a
    // miss.
    const double ratio = seconds / base;
    char target[48] = "";
    if (row.limit > 0) {
      std::snprintf(target, sizeof target, "<= %.1fx %s", row.limit,
                    ratio <= row.limit ? "met" : "MISSED");
    }
    std::printf("%-34s %11s  %-30s %11s %6.2fx  %s\n", row.figure, Time(seconds).c_str(),
                row.referenceLabel, Time(base).c_str(), ratio, target);
  }

  // The limit of 8 MiB holds for both listings; the idle process is there to show how much of
  // their peak is the program itself.
  PrintMemoryRows(results, "whole process (build/quavedit)", 8,
                  {{"peak memory, start and quit", "BM_ProcessIdle", false},
                   {"peak memory, numeric listing", "BM_ProcessListNumeric/32767", true},
                   {"peak memory, alphabetical list", "BM_ProcessListAlphabetical/32767", true}});
  // Most of these benchmarks also appear in the time table: one run supplies both its time and its
  // peak memory.
  PrintMemoryRows(results, "whole process (build/quavsongs)", 16,
                  {{"peak memory, export csv", "BM_QuavsongsExportCsv", true},
                   {"peak memory, export jsonl", "BM_QuavsongsExportJsonl", true},
                   {"peak memory, import csv file", "BM_QuavsongsImportCsv", true},
                   {"peak memory, import jsonl file", "BM_QuavsongsImportJsonl", true},
                   {"peak memory, import jsonl stdin", "BM_QuavsongsImportJsonlStdin", true},
                   {"peak memory, import accented csv", "BM_QuavsongsImportAccentedCsv", true},
                   {"peak memory, check", "BM_QuavsongsCheck", true},
                   {"peak memory, repair", "BM_QuavsongsRepair", true},
                   {"peak memory, set (history kept)", "BM_QuavsongsSetWithHistory", true},
                   {"peak memory, set (no history)", "BM_QuavsongsSetWithoutHistory", true},
                   {"peak memory, add", "BM_QuavsongsAddWithHistory", true},
                   {"peak memory, move", "BM_QuavsongsMoveWithHistory", true},
                   {"peak memory, delete", "BM_QuavsongsDeleteWithHistory", true},
                   {"peak memory, undo", "BM_QuavsongsUndoOfASet", true},
                   {"peak memory, redo", "BM_QuavsongsRedoOfASet", true},
                   {"peak memory, history -n 100", "BM_QuavsongsHistoryList100", true}});
  std::printf("\nonline CPUs: %ld\n", ::sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

// Initialize takes the library's own flags out of argv, so whatever is left is unknown and ends
// the program with 1 before anything runs. Missed targets and missing results are only printed;
// the exit status stays 0.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Colour codes are used only on a terminal, so output sent to a file or a pipe stays plain text.
  CollectingReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                    : benchmark::ConsoleReporter::OO_Tabular);
  // The reporter collects while the benchmarks run, so the tables can be printed only after this
  // returns.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable(reporter);
  benchmark::Shutdown();
  return 0;
}
