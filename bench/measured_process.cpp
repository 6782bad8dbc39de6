/*
 * Runs a program under the measuring helper through a shell pipe and parses the line it prints
 * into a ProcessRun.
 */
#include "bench/measured_process.h"

#include <cstdio>

namespace quav::bench {

ProcessRun RunMeasured(const std::string& input, const std::string& output,
                       const std::string& program, const std::string& args) {
  const std::string command = std::string("exec '") + PEAK_RSS_BINARY + "' " + input + " " +
                              output + " '" + program + "' " + args;
  ProcessRun run;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  // A partly parsed line may already have filled status, so it is set back to -1.
  if (std::fscanf(pipe, "%ld %d %lf", &run.peakKiB, &run.status, &run.seconds) != 3) {
    run.status = -1;
  }
  ::pclose(pipe);
  return run;
}

}  // namespace quav::bench
