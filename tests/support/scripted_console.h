#pragma once
// A console for tests: keys come from a string, everything written is
// recorded, pauses only add up.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/console.h"
#include "platform/terminal/key_decoder.h"

namespace quav {

class ScriptedConsole : public Console {
 public:
  // `keys` are the raw bytes a user would type (escape sequences, CR ...),
  // decoded as from a pipe; all of them are there at once, so ESC followed
  // by a printable key is Alt with it, and ESC before a control key or at
  // the end is the Escape key.
  // echo: line input echoes as on a terminal. utf8: the keys are UTF-8.
  explicit ScriptedConsole(std::string_view keys, bool echo = false, bool utf8 = false);

  void ClearScreen() override;
  void Write(std::string_view text) override;
  void WriteStored(std::string_view cp437) override;  // recorded as given
  int ReadKey() override;                             // EndOfInput when none are left
  std::string ReadLine(std::size_t maxChars) override;
  void Pause(int milliseconds) override;

  // Everything written, ClearScreen as "\x1b[H\x1b[2J".
  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  long TotalPauseMs() const { return totalPauseMs_; }
  std::size_t KeysLeft() const { return decoder_.KeysWaiting(); }

 private:
  KeyDecoder decoder_;
  bool echo_;
  std::string output_;
  long totalPauseMs_ = 0;
};

}  // namespace quav
