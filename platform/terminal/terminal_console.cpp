#include "platform/terminal/terminal_console.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/errors/run_time_error.h"
#include "platform/files/write_all.h"
#include "platform/terminal/line_editor.h"
#include "platform/terminal/terminal_codes.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/text/code_page.h"

namespace quav {
namespace {

// A long list written without a key read in between is written in pieces.
constexpr std::size_t kFlushThreshold = 64 * 1024;

// True when a byte (or end of input) is ready within the time. select, not
// poll: macOS's poll does not take terminal devices. A signal that cuts the
// wait short resumes it for the time that is left.
bool WaitForInput(int inputFd, int milliseconds) {
  if (inputFd < 0 || inputFd >= FD_SETSIZE) return true;  // let read decide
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
    FD_SET(inputFd, &readable);
    const int ready = select(inputFd + 1, &readable, nullptr, nullptr, &wait);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return true;  // let read report it
  }
}

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputIsTerminal_(EnterKeyMode(inputFd)),
      outputIsTerminal_(isatty(outputFd) != 0),
      utf8_(LocaleIsUtf8()),
      decoder_(utf8_) {}

TerminalConsole::~TerminalConsole() {
  WritePending();
  RestoreTerminal();
}

void TerminalConsole::ClearScreen() {
  if (outputIsTerminal_) pending_ += kClearScreenCode;
}

void TerminalConsole::Write(std::string_view text) {
  pending_ += text;
  if (pending_.size() >= kFlushThreshold) Flush();
}

void TerminalConsole::WriteStored(std::string_view cp437) {
  AppendStoredText(pending_, cp437, utf8_);
  if (pending_.size() >= kFlushThreshold) Flush();
}

bool TerminalConsole::WritePending() {
  const bool written = WriteAll(SystemFiles(), outputFd_, pending_) == 0;
  pending_.clear();
  return written;
}

void TerminalConsole::Flush() {
  // A screen that is gone has nobody to tell; a file or pipe that cannot take
  // the list (a full disk) must not end as if it had.
  if (!WritePending() && !outputIsTerminal_) RaiseRunTimeError(kWriteFault, "standard output");
}

int TerminalConsole::ReadKey() {
  Flush();
  while (!decoder_.HasKey()) {
    if (inputEnded_) throw EndOfInput{};
    ReadMoreInput();
  }
  return decoder_.NextKey();
}

void TerminalConsole::ReadMoreInput() {
  if (decoder_.AwaitingSequence() && !WaitForInput(inputFd_, kEscapeTimeoutMs)) {
    decoder_.TimeoutPassed();
    return;
  }
  unsigned char bytes[256];
  ssize_t count;
  do {
    count = read(inputFd_, bytes, sizeof bytes);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {  // end of file, or a terminal that hung up
    decoder_.InputEnded();
    inputEnded_ = true;
    return;
  }
  for (ssize_t i = 0; i < count; ++i) decoder_.Feed(bytes[i]);
}

std::string TerminalConsole::ReadLine(std::size_t maxChars) {
  return ReadEditedLine(*this, maxChars, inputIsTerminal_);
}

void TerminalConsole::Pause(int milliseconds) {
  Flush();
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace quav
