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

}  // namespace quav::bench
