#include "platform/terminal/terminal_io.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

namespace quav {

bool IsTerminal(int fd) { return isatty(fd) != 0; }

// select, not poll: macOS's poll does not take terminal devices. A signal
// that cuts the wait short resumes it for the time that is left.
bool WaitForInput(int fd, int milliseconds) {
  if (fd < 0 || fd >= FD_SETSIZE) return true;  // let read decide
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    timeval wait{0, 0};
    if (left.count() > 0) {
      wait.tv_sec = static_cast<time_t>(left.count() / 1000000);
      wait.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    const int ready = select(fd + 1, &readable, nullptr, nullptr, &wait);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;  // let read report it
  }
}

long ReadInput(int fd, unsigned char* bytes, std::size_t size) {
  ssize_t count;
  do {
    count = read(fd, bytes, size);
  } while (count < 0 && errno == EINTR);
  return count < 0 ? 0 : static_cast<long>(count);
}

bool TakesEscapeSequences(int) { return true; }

void ClearScreenByCalls(int) {}

void SleepFor(int milliseconds) {
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace quav
