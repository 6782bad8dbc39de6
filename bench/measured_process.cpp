/*
 * Starts a program under peak_rss through a shell and reads back the single line of figures it
 * prints. Launch values pair the program with any words that must precede the figure's own
 * arguments, and the overload taking one joins those words to the arguments before handing over to
 * the plain overload. Wine launches are composed from environment variables.
 */
#include "bench/measured_process.h"

#include <cstdio>
#include <cstdlib>

namespace quav::bench {
namespace {

std::string Quoted(const std::string& word) { return "'" + word + "'"; }

std::string Environment(const char* name, const char* otherwise) {
  const char* value = std::getenv(name);
  // A variable set to the empty string counts as unset, so an empty QUAV_BENCH_WINDOWS makes
  // HaveWine false.
  return value != nullptr && *value != '\0' ? value : otherwise;
}

Launch UnderWine(const char* exe) {
  return {Environment("QUAV_BENCH_WINE", "wine"),
          Quoted(Environment("QUAV_BENCH_WINDOWS", "") + "/" + exe)};
}

}  // namespace

ProcessRun RunMeasured(const std::string& input, const std::string& output,
                       const std::string& program, const std::string& args) {
  const std::string command = std::string("exec '") + PEAK_RSS_BINARY + "' " + input + " " +
                              output + " '" + program + "' " + args;
  ProcessRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  // When peak_rss fails early it prints nothing, so fewer than three fields are read and status is
  // put back to -1.
  if (std::fscanf(pipe, "%ld %d %lf", &run.peakKiB, &run.status, &run.seconds) != 3) {
    run.status = -1;
  }
  ::pclose(pipe);
  return run;
}

ProcessRun RunMeasured(const std::string& input, const std::string& output, const Launch& launch,
                       const std::string& args) {
  return RunMeasured(input, output, launch.program,
                     launch.leading.empty() ? args : launch.leading + " " + args);
}

Launch LinuxQuavsongs() { return {QUAVSONGS_BINARY, ""}; }
Launch LinuxFloor() { return {FLOOR_BINARY, ""}; }

bool HaveWine() { return !Environment("QUAV_BENCH_WINDOWS", "").empty(); }
Launch WineQuavsongs() { return UnderWine("quavsongs.exe"); }
Launch WineFloor() { return UnderWine("quav_floor.exe"); }

}  // namespace quav::bench
