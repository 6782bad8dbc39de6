#pragma once
// A Windows console's key events as the bytes a terminal sends for the same
// keys (xterm's conventions, which the key decoder reads): a character as
// UTF-8, a cursor or function key as its escape sequence, Alt with a key as
// ESC and the key. Windows only; pure, so a test feeds it events.

#include <windows.h>

#include <string>

namespace quav {

class ConsoleKeyBytes {
 public:
  // Appends the bytes of one key event (none for a release or a key
  // without a character or sequence, such as Shift alone).
  void Append(const KEY_EVENT_RECORD& key, std::string& out);

 private:
  wchar_t highSurrogate_ = 0;  // the first half of a character past U+FFFF
};

}  // namespace quav
