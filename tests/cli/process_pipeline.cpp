/*
 * Launches a chain of child processes joined by pipes and collects their exit codes and captured
 * output. The constructor starts the stages from first to last, handing each pipe's read end on to
 * the next launch. Pids and statuses share the stage index, and a status of -1 marks a child not
 * yet reaped, which both Wait and the destructor rely on. Output and Errors read the capture files
 * as they stand, so call Wait first to get complete text.
 */
#include "tests/cli/process_pipeline.h"
#include "tests/support/cloexec_pipe.h"
#include "tests/support/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace quav::test {
namespace {

std::string ErrorsName(std::size_t stage) { return "stderr." + std::to_string(stage); }

}  // namespace

ProcessPipeline::ProcessPipeline(const std::filesystem::path& dir,
                                 std::vector<std::vector<std::string>> stages,
                                 const std::filesystem::path& input) {
  if (stages.empty()) throw std::invalid_argument("no stages");
  int previous = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (previous < 0) throw std::runtime_error("cannot open " + input.string());
  for (std::size_t i = 0; i < stages.size(); ++i) {
    const bool last = i + 1 == stages.size();
    int link[2] = {-1, -1};
    int output = -1;
    if (last) {
      output =
          ::open((captures_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } else if (OpenCloexecPipe(link)) {
      output = link[1];
    }
    const int errors =
        ::open((captures_ / ErrorsName(i)).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0 || errors < 0) throw std::runtime_error("cannot set up stage output");
    Launch stage;
    stage.program = stages[i].front();
    stage.args.assign(stages[i].begin() + 1, stages[i].end());
    stage.environment = {"HOME=" + dir.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                         "LC_ALL=C.UTF-8"};
    stage.directory = dir;
    stage.input = previous;
    stage.output = output;
    stage.errors = errors;
    // The parent closes its copies right after the launch: while it held a pipe's write end, the
    // next stage would never see end of input.
    pids_.push_back(LaunchProcess(stage));
    statuses_.push_back(-1);
    ::close(previous);
    ::close(output);
    ::close(errors);
    // After the last stage this is -1, so no read end is left over.
    previous = link[0];
  }
}

ProcessPipeline::~ProcessPipeline() {
  for (std::size_t i = 0; i < pids_.size(); ++i) {
    // A reaped pid may already belong to another process, so it must not be signalled.
    if (statuses_[i] != -1) continue;
    ::kill(pids_[i], SIGKILL);
    ::waitpid(pids_[i], nullptr, 0);
  }
}

bool ProcessPipeline::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    bool running = false;
    for (std::size_t i = 0; i < pids_.size(); ++i) {
      if (statuses_[i] != -1) continue;
      int status = 0;
      if (::waitpid(pids_[i], &status, WNOHANG) == pids_[i]) {
        statuses_[i] = ExitCodeOf(status);
      } else {
        running = true;
      }
    }
    if (!running) return true;
    // Checked after the polling pass, so even a zero timeout collects stages that have already
    // ended.
    if (std::chrono::steady_clock::now() >= deadline) {
      for (std::size_t i = 0; i < pids_.size(); ++i) {
        if (statuses_[i] != -1) continue;
        ::kill(pids_[i], SIGKILL);
        ::waitpid(pids_[i], nullptr, 0);
        // With SIGKILL as 9 this gives 137, the shell's convention.
        statuses_[i] = 128 + SIGKILL;
      }
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string ProcessPipeline::Output() const { return ReadFileBytes(captures_ / "stdout"); }

std::string ProcessPipeline::Errors(std::size_t stage) const {
  return ReadFileBytes(captures_ / ErrorsName(stage));
}

ProcessResult RunProcess(const std::filesystem::path& dir, std::vector<std::string> command,
                         const std::filesystem::path& input) {
  ProcessPipeline run(dir, {std::move(command)}, input);
  // A non-fatal expectation, so after a timeout the caller still gets the killed status and
  // partial output.
  EXPECT_TRUE(run.Wait()) << "the program did not end in time";
  return {run.Status(0), run.Output(), run.Errors(0)};
}

}  // namespace quav::test
