#pragma once
// The text console the operations talk to. Two implementations: the terminal
// (platform/terminal/terminal_console.h) and a scripted one for tests
// (tests/support/scripted_console.h).
//
// Texts come in two kinds. The program's own texts are ASCII and go through
// Write. Texts stored in the data file are CP437 bytes and go through
// WriteStored, which shows them in the terminal's character set and never lets
// a control byte reach the terminal raw. ReadLine returns what was typed as
// CP437 bytes, ready to be stored.

#include <cstddef>
#include <string>
#include <string_view>

namespace quav {

// Codes ReadKey delivers besides plain characters.
inline constexpr int kKeyExtended = 0;  // first code of a two-code key
inline constexpr int kKeyBackspace = 8;
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyEscape = 27;

class Console {
 public:
  virtual ~Console() = default;

  virtual void ClearScreen() = 0;
  // The program's own text, written as it stands; "\n" is a line end.
  virtual void Write(std::string_view text) = 0;
  void WriteLine(std::string_view text = {}) {
    Write(text);
    Write("\n");
  }
  // Bytes from the data file (CP437), shown as their characters.
  virtual void WriteStored(std::string_view cp437) = 0;

  // One key, no echo: a code 0..255. A key that sends an escape sequence
  // arrives as two calls: kKeyExtended, then its PC scan code.
  // Throws EndOfInput when input has ended.
  virtual int ReadKey() = 0;
  // One edited line with echo, ended by Enter, at most maxChars characters
  // (CP437 bytes); the rest of the typed line is refused or dropped.
  // Throws EndOfInput when input ends before Enter.
  virtual std::string ReadLine(std::size_t maxChars) = 0;

  virtual void Pause(int milliseconds) = 0;
  // Writes out what is buffered (before the program ends or writes elsewhere).
  virtual void Flush() {}
  void WaitForAnyKey() { (void)ReadKey(); }
};

}  // namespace quav

namespace quav {

// Reads keys until one of `accepted` arrives and returns it. With upperCase,
// each key is upper-cased first (a to z only). Other keys are ignored silently.
int WaitForKeyIn(Console& console, std::string_view accepted, bool upperCase);

}  // namespace quav
