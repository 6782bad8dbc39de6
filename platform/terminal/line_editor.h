#pragma once
// Line input: an editor fed one key at a time, which says what to echo, and
// the loop that reads a whole line through a Console with it.

#include <cstddef>
#include <string>
#include <string_view>

namespace quav {

class Console;

// What one key did to the line.
struct LineEdit {
  enum Kind {
    kIgnored,  // not a character the line takes; nothing to echo
    kAdded,    // echo `character` (a CP437 byte)
    kErased,   // echo kEraseEcho
    kRefused,  // past the limit: echo kBellEcho
    kEnded,    // Enter: echo kEnterEcho; the line is done
  };
  Kind kind = kIgnored;
  char character = 0;
};

inline constexpr std::string_view kEraseEcho = "\b \b";
inline constexpr std::string_view kBellEcho = "\a";
inline constexpr std::string_view kEnterEcho = "\n";

// Keeps printable characters (codes 32 and up except 127, CP437 codes from
// 128 included) up to maxChars; Backspace (8) erases the last one; Enter
// (13, or 10) ends the line. A two-code key (0, then its scan code) is
// ignored as a pair, and so are other control codes.
class LineEditor {
 public:
  explicit LineEditor(std::size_t maxChars) : maxChars_(maxChars) {}
  LineEdit Feed(int key);
  const std::string& Text() const { return text_; }  // CP437 bytes

 private:
  std::size_t maxChars_;
  std::string text_;
  bool skipScanCode_ = false;
};

// Reads keys from the console until Enter and returns the line. With echo,
// writes what the editor says through the console.
std::string ReadEditedLine(Console& console, std::size_t maxChars, bool echo);

}  // namespace quav
