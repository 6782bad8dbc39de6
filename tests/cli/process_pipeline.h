#pragma once
// Runs real programs the way a shell runs `a | b | c`: each stage's standard
// output on a pipe into the next one's input, the first reading a file, the
// last writing into a file kept aside; every stage's standard error kept
// apart. Each stage gets the same small environment (PATH, a UTF-8 locale,
// HOME in its directory), so a test never depends on the caller's.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace quav::test {

class ProcessPipeline {
 public:
  // Starts every stage (program path, then arguments) in `dir`; the first
  // reads `input` (default: nothing).
  ProcessPipeline(const std::filesystem::path& dir, std::vector<std::vector<std::string>> stages,
                  const std::filesystem::path& input = "/dev/null");
  ~ProcessPipeline();  // kills whatever still runs
  ProcessPipeline(const ProcessPipeline&) = delete;
  ProcessPipeline& operator=(const ProcessPipeline&) = delete;

  // Waits for every stage to end. False when the timeout passed first; the
  // stages still running are then killed.
  bool Wait(std::chrono::milliseconds timeout = std::chrono::seconds(120));
  // A stage's exit status, 128 + signal, or -1 while it runs.
  int Status(std::size_t stage) const { return statuses_.at(stage); }
  std::string Output() const;  // the last stage's standard output
  std::string Errors(std::size_t stage) const;

 private:
  TempDir captures_;  // outside `dir`, so the directory under test holds only its own files
  std::vector<pid_t> pids_;
  std::vector<int> statuses_;
};

// Runs one program to its end; fails the test when it does not end in time.
struct ProcessResult {
  int status = -1;
  std::string output;
  std::string errors;
};
ProcessResult RunProcess(const std::filesystem::path& dir, std::vector<std::string> command,
                         const std::filesystem::path& input = "/dev/null");

}  // namespace quav::test
