/*
 * Runs a tool from a fixed search path as a child process and gathers both its output streams
 * until they close or time runs out. RunCommand resolves argv[0] with FindTool, starts it with
 * LaunchProcess, drains two pipes in one poll loop and then waits for the child. Whatever keeps
 * the tool from starting leaves the status at its initial -1.
 */
#include "tests/support/system_command.h"

#include "tests/support/cloexec_pipe.h"
#include "tests/support/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace quav::test {
namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

std::optional<std::string> FindTool(const std::string& name) {
  // A name with a slash is taken as a path, as a shell does, and never searched for.
  if (name.find('/') != std::string::npos) {
    if (::access(name.c_str(), X_OK) == 0) return name;
    return std::nullopt;
  }
  std::istringstream path(kSystemPath);
  std::string dir;
  while (std::getline(path, dir, ':')) {
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env,
                         std::chrono::milliseconds timeout) {
  CommandResult result;
  const std::optional<std::string> tool = argv.empty() ? std::nullopt : FindTool(argv[0]);
  if (!tool) {
    result.err = "not found on " + std::string(kSystemPath);
    return result;
  }
  int out[2];
  int err[2];
  if (!OpenCloexecPipe(out)) return result;
  if (!OpenCloexecPipe(err)) {
    ::close(out[0]);
    ::close(out[1]);
    return result;
  }
  Launch launch;
  launch.program = *tool;
  launch.name = argv[0];
  launch.args.assign(argv.begin() + 1, argv.end());
  launch.setEnv.emplace_back("PATH", kSystemPath);
  for (const auto& [name, value] : env) launch.setEnv.emplace_back(name, value);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  launch.input = input;
  launch.output = out[1];
  launch.errors = err[1];
  pid_t pid = -1;
  try {
    pid = LaunchProcess(launch);
  } catch (const std::runtime_error&) {
  }
  // The parent must drop its write ends: while one stays open, the read ends never see end of file
  // and the loop below would run to the deadline.
  if (input >= 0) ::close(input);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return result;
  }

  const auto deadline = Clock::now() + timeout;
  struct pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  bool timedOut = false;
  // Both pipes are drained together, since a tool blocked on a full error pipe would never finish
  // its output.
  while (open > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast drops fractions, so less than one millisecond left already counts as timed out.
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    const int ready = ::poll(streams, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll that ran out of time comes back to the deadline test above, which ends the loop.
    if (ready <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (streams[k].fd < 0 || streams[k].revents == 0) continue;
      char buffer[8192];
      const ssize_t got = ::read(streams[k].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[k]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(streams[k].fd);
        // poll skips negative descriptors, and the closing loop below sees that this one is done.
        streams[k].fd = -1;
        --open;
      }
    }
  }
  for (auto& stream : streams) {
    if (stream.fd >= 0) ::close(stream.fd);
  }
  // The kill has to come before the wait, which would otherwise last as long as the tool does. The
  // result then keeps status -1 and the output read so far.
  if (timedOut) ::kill(pid, SIGKILL);
  const int status = WaitForExit(pid);
  if (timedOut) return result;
  result.status = status;
  return result;
}

}  // namespace quav::test
