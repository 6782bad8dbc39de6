/*
 * Blocks in ReadKey until a key matches, or lets its EndOfInput pass to the caller.
 */
#include "platform/terminal/console.h"

#include "platform/text/ascii_text.h"

namespace quav {

int WaitForKeyIn(Console& console, std::string_view accepted, bool upperCase) {
  for (;;) {
    int key = console.ReadKey();
    // 'y' becomes 'Y', so `accepted` must hold capitals then.
    if (upperCase && key >= 'a' && key <= 'z') key = UpperAscii(static_cast<char>(key));
    if (key != kKeyExtended && accepted.find(static_cast<char>(key)) != std::string_view::npos) {
      return key;
    }
  }
}

}  // namespace quav
