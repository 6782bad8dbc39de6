#include "platform/terminal/terminal_console.h"

#include "platform/errors/run_time_error.h"
#include "platform/files/write_all.h"
#include "platform/terminal/line_editor.h"
#include "platform/terminal/terminal_codes.h"
#include "platform/terminal/terminal_io.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/text/code_page.h"

namespace quav {
namespace {

// A long list written without a key read in between is written in pieces.
constexpr std::size_t kFlushThreshold = 64 * 1024;

}  // namespace

TerminalConsole::TerminalConsole(int inputFd, int outputFd)
    : inputFd_(inputFd),
      outputFd_(outputFd),
      inputIsTerminal_(EnterKeyMode(inputFd)),
      outputIsTerminal_(IsTerminal(outputFd)),
      utf8_(LocaleIsUtf8()),
      decoder_(utf8_) {}

TerminalConsole::~TerminalConsole() {
  WritePending();
  RestoreTerminal();
}

void TerminalConsole::ClearScreen() {
  if (!outputIsTerminal_) return;
  if (TakesEscapeSequences(outputFd_)) {
    pending_ += kClearScreenCode;
    return;
  }
  Flush();
  ClearScreenByCalls(outputFd_);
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
  const long count = ReadInput(inputFd_, bytes, sizeof bytes);
  if (count <= 0) {  // end of file, or a terminal that hung up
    decoder_.InputEnded();
    inputEnded_ = true;
    return;
  }
  for (long i = 0; i < count; ++i) decoder_.Feed(bytes[i]);
}

std::string TerminalConsole::ReadLine(std::size_t maxChars) {
  return ReadEditedLine(*this, maxChars, inputIsTerminal_);
}

void TerminalConsole::Pause(int milliseconds) {
  Flush();
  if (milliseconds <= 0) return;
  SleepFor(milliseconds);
}

}  // namespace quav
