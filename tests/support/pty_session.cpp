/*
 * Runs a program on the slave side of a pseudo-terminal and plays the user on the master side.
 * Pump is the one place that reads the master; Send, WaitFor, Settle and WaitExit call it, and it
 * adds what it gets to output_, which grows for the life of the session. The child is reaped by
 * WaitFor, WaitExit or the destructor; exited_ records the first two, so that pid_ is not waited
 * for or killed again.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/launch.h"
#include "tests/support/openpty.h"

namespace quav::test {

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  // The cast drops fractions, so less than a whole millisecond left counts as 0, which the callers
  // take as the deadline passed.
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? std::chrono::milliseconds(0) : left;
}

}  // namespace

PtySession::PtySession(const std::filesystem::path& dir, std::vector<std::string> args,
                       PtyOptions options) {
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  // openpty + fork rather than forkpty: the parent keeps the slave open, so the
  // terminal's settings can be read before the program starts and after it ends.
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty failed");
  tcgetattr(slave_, &initialSettings_);
  Launch launch;
  launch.program = options.program.empty() ? QUAVEDIT_BINARY : options.program;
  launch.args = std::move(args);
  launch.setEnv = {{"LANG", options.locale}, {"LC_ALL", options.locale}, {"TERM", "xterm"}};
  for (const auto& [name, value] : options.env) launch.setEnv.emplace_back(name, value);
  launch.directory = dir;
  const bool stdinElsewhere = !options.stdinFromPty || !options.stdinPath.empty();
  const std::string stdinPath = options.stdinPath.empty() ? "/dev/null" : options.stdinPath;
  // The pseudo-terminal becomes the child's controlling terminal and its
  // standard streams, standard input perhaps a file in its place.
  launch.inChild = [this, stdinElsewhere, &stdinPath] {
    close(master_);
    // login_tty starts a new session and puts the slave on descriptors 0, 1 and 2, so the
    // descriptor fields of launch can stay at -1.
    if (login_tty(slave_) != 0) return 125;
    if (stdinElsewhere) {
      // Opened before LaunchProcess changes directory, so a relative stdinPath counts from the
      // test's directory, not from dir.
      const int input = open(stdinPath.c_str(), O_RDONLY);
      if (input < 0) return 124;
      dup2(input, 0);
      close(input);
    }
    return 0;
  };
  pid_ = LaunchProcess(launch);
  // Without O_NONBLOCK, a write in Send could block on a full terminal while the child is itself
  // blocked on output that nobody reads.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

struct termios PtySession::CurrentSettings() const {
  struct termios settings = {};
  tcgetattr(slave_, &settings);
  return settings;
}

bool SameSettings(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        Pump(std::chrono::milliseconds(10));
        continue;
      }
      throw std::runtime_error("write to pty failed");
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool PtySession::Pump(std::chrono::milliseconds timeout) {
  // select, not poll: macOS's poll does not take terminal devices.
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(master_, &readable);
  // A timeout of 1500 ms becomes 1 s and 500000 microseconds.
  struct timeval wait = {static_cast<time_t>(timeout.count() / 1000),
                         static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
  int ready = select(master_ + 1, &readable, nullptr, nullptr, &wait);
  if (ready <= 0) return false;
  char buffer[65536];
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;  // EIO once the child has gone
  output_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

bool PtySession::WaitFor(std::string_view text, std::chrono::milliseconds timeout,
                         std::size_t from) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (output_.size() >= from && output_.find(text, from) != std::string::npos) return true;
    auto left = Remaining(deadline);
    if (left.count() == 0) return false;
    // Waits are cut to 50 ms so that the child's end is noticed well before a distant deadline;
    // waitpid is tried only when a read brought nothing.
    if (!Pump(std::min(left, std::chrono::milliseconds(50))) && !exited_) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        status_ = ExitCodeOf(status);
        // The last output can still be in the terminal after the child has ended, so it is drained
        // before the final search.
        while (Pump(std::chrono::milliseconds(20))) {
        }
        return output_.find(text, from) != std::string::npos;
      }
    }
  }
}

void PtySession::Settle(std::chrono::milliseconds quiet) {
  while (Pump(quiet)) {
  }
}

int PtySession::WaitExit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!exited_) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      status_ = ExitCodeOf(status);
      break;
    }
    // -1 leaves the child running and exited_ false, so the call can be made again.
    if (Remaining(deadline).count() == 0) return -1;
    // Reading goes on during the wait, since a child facing a full terminal would block in its
    // write and not end.
    Pump(std::chrono::milliseconds(20));
  }
  while (Pump(std::chrono::milliseconds(20))) {
  }
  return status_;
}

}  // namespace quav::test
