#pragma once
// The console on standard input and output. On a terminal, keys are read one
// at a time without echo; from a pipe or file, the same key rules apply to
// the bytes read. Output is gathered and written in one piece before every
// key read, pause and exit.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/console.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_mode.h"  // RestoreTerminal, for the program's last words

namespace quav {

class TerminalConsole : public Console {
 public:
  // Standard input and output; other descriptors for tests.
  explicit TerminalConsole(int inputFd = 0, int outputFd = 1);
  ~TerminalConsole() override;  // flushes and restores the terminal
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void ClearScreen() override;  // nothing when output is not a terminal
  void Write(std::string_view text) override;
  void WriteStored(std::string_view cp437) override;
  int ReadKey() override;
  std::string ReadLine(std::size_t maxChars) override;  // echoes on a terminal only
  void Pause(int milliseconds) override;
  // A failed write to a file or pipe is the run-time error 101.
  void Flush() override;

 private:
  void ReadMoreInput();
  bool WritePending();  // false when not all of it could be written

  int inputFd_;
  int outputFd_;
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool utf8_;
  KeyDecoder decoder_;
  bool inputEnded_ = false;
  std::string pending_;  // output not yet written
};

}  // namespace quav
