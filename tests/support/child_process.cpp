/*
 * Starts the program with pipes on its standard streams and collects its output until a text
 * appears or it ends. Output is read in Pump alone, which WaitFor and Wait call in short slices
 * between checks on the child, so that a full pipe does not stall it. Whichever of them first sees
 * the child end reaps it and stores the exit status, and from then on its process number is no
 * longer signalled.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/cloexec_pipe.h"
#include "tests/support/launch.h"

namespace quav::test {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, since poll takes a negative timeout as no limit at all.
std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? std::chrono::milliseconds(0) : left;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& dir, std::vector<std::string> args,
                           ChildOptions options) {
  // A child that dies while we write to it must not take the test with it.
  ::signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  if (!OpenCloexecPipe(in) || !OpenCloexecPipe(out)) {
    throw std::runtime_error("pipe failed");
  }
  Launch launch;
  launch.program = QUAVEDIT_BINARY;
  launch.args = std::move(args);
  launch.directory = dir;
  launch.input = in[0];
  launch.output = out[1];
  launch.errors = out[1];
  if (options.fileSizeLimit) {
    const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit),
                       static_cast<rlim_t>(*options.fileSizeLimit)};
    // The limit is captured by value; both it and an ignored signal stay in force across an exec.
    launch.inChild = [limit] {
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::signal(SIGXFSZ, SIG_IGN);
      return 0;
    };
  }
  // The child's ends are closed here once it has been started: while this process held out[1]
  // open, reading the output would never come to its end.
  pid_ = LaunchProcess(launch);
  ::close(in[0]);
  ::close(out[1]);
  input_ = in[1];
  output_fd_ = out[0];
  ::fcntl(output_fd_, F_SETFL, ::fcntl(output_fd_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (input_ >= 0) ::close(input_);
  if (output_fd_ >= 0) ::close(output_fd_);
}

void ChildProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && input_ >= 0) {
    const ssize_t put = ::write(input_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // the child is gone; what it read is what counts
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Marked closed so that Send turns into a no-op and the destructor does not close the number
// again, which may by then belong to another file.
void ChildProcess::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

void ChildProcess::Kill(int signal) {
  if (!exited_) ::kill(pid_, signal);
}

bool ChildProcess::Pump(std::chrono::milliseconds timeout) {
  pollfd fd{output_fd_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char buffer[4096];
  const ssize_t got = ::read(output_fd_, buffer, sizeof buffer);
  if (got <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool ChildProcess::WaitFor(std::string_view text, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (output_.find(text) == std::string::npos) {
    if (Remaining(deadline).count() == 0) return false;
    if (!Pump(std::min(Remaining(deadline), std::chrono::milliseconds(50))) && exited_) {
      return false;
    }
    if (!exited_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = ExitCodeOf(status);
        // What the child wrote before it ended may still be in the pipe, so it is read out before
        // the text is looked for a last time.
        while (Pump(std::chrono::milliseconds(0))) {
        }
      }
    }
  }
  return true;
}

int ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!exited_) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      status_ = ExitCodeOf(status);
      break;
    }
    // On timeout the child is left running, so a later Kill or Wait still works.
    if (Remaining(deadline).count() == 0) return -1;
    Pump(std::min(Remaining(deadline), std::chrono::milliseconds(20)));
  }
  while (Pump(std::chrono::milliseconds(0))) {
  }
  return status_;
}

}  // namespace quav::test
