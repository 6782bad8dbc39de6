#pragma once
// A whole program run through peak_rss, which reports the child's own peak
// memory, exit status and run time.

#include <string>

namespace quav::bench {

struct ProcessRun {
  long peakKiB = 0;
  int status = -1;  // -1: the run could not be started or measured
  double seconds = 0;
};

// `program` with `args` (already quoted for the shell), standard input from
// the file `input` and standard output to the file `output`.
ProcessRun RunMeasured(const std::string& input, const std::string& output,
                       const std::string& program, const std::string& args);

// A program as a figure starts it: this build's own, or a Windows build's
// .exe through Wine, where what peak_rss starts is Wine and the .exe is its
// first argument.
struct Launch {
  std::string program;  // what peak_rss starts
  std::string leading;  // words before the figure's own, quoted; may be empty
  bool operator==(const Launch&) const = default;
};

ProcessRun RunMeasured(const std::string& input, const std::string& output, const Launch& launch,
                       const std::string& args);

// This build's quavsongs and floor.
Launch LinuxQuavsongs();
Launch LinuxFloor();

// The Windows build's quavsongs.exe and quav_floor.exe under Wine, when
// QUAV_BENCH_WINDOWS names the folder that holds them (tools/bench.sh
// --windows, which also starts the wineserver they share); QUAV_BENCH_WINE
// names the Wine to start them with (default: wine). False without them.
bool HaveWine();
Launch WineQuavsongs();
Launch WineFloor();

}  // namespace quav::bench
