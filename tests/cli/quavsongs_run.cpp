/*
 * Starts the program with a pipe on each of its three standard streams, feeds the input and
 * gathers both outputs in one poll loop, then waits for the exit status. An end that is finished
 * is closed and set to -1, which poll skips; the loop runs until all three are -1 or poll fails.
 * SIGPIPE is ignored for the whole process, so a child that stops reading makes write fail instead
 * of killing the tests.
 */
#include "tests/cli/quavsongs_run.h"
#include "tests/support/cloexec_pipe.h"
#include "tests/support/launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace quav::test {

RunResult RunQuavsongs(const std::filesystem::path& dir, std::vector<std::string> args,
                       std::string_view input) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (!OpenCloexecPipe(in) || !OpenCloexecPipe(out) || !OpenCloexecPipe(err)) {
    throw std::runtime_error("pipe failed");
  }
  Launch launch;
  launch.program = QUAVSONGS_BINARY;
  launch.args = std::move(args);
  launch.environment = {"HOME=" + dir.string(), "PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
  launch.directory = dir;
  launch.input = in[0];
  launch.output = out[1];
  launch.errors = err[1];
  // Our copies of the child's ends are closed after this: while out[1] or err[1] stayed open here,
  // read would not reach end of file.
  const pid_t pid = LaunchProcess(launch);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  int inFd = in[1];
  // Without input the child must see end of file at once.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  RunResult result;
  int outFd = out[0], errFd = err[0];
  while (inFd >= 0 || outFd >= 0 || errFd >= 0) {
    pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    const int ready = ::poll(fds, 3, 60000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (ready == 0) {
      ::kill(pid, SIGKILL);  // hung: its status says so
      // No break: the child's death closes its ends, and the loop still collects what it wrote.
      continue;
    }
    if (inFd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = ::write(inFd, input.data(), input.size());
      if (put > 0) input.remove_prefix(static_cast<std::size_t>(put));
      if (put <= 0 || input.empty()) {
        ::close(inFd);
        inFd = -1;
      }
    }
    int* readers[2] = {&outFd, &errFd};
    std::string* into[2] = {&result.out, &result.err};
    for (int i = 0; i < 2; ++i) {
      if (*readers[i] < 0 || !(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t got = ::read(*readers[i], buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(*readers[i]);
        *readers[i] = -1;
      }
    }
  }
  for (int fd : {inFd, outFd, errFd}) {
    if (fd >= 0) ::close(fd);
  }
  const int status = WaitForExit(pid);
  if (status >= 0) result.status = status;
  return result;
}

}  // namespace quav::test
