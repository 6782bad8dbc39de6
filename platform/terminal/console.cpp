/*
 * Loops over ReadKey until a key matches; the EndOfInput that ReadKey throws passes through to the
 * caller.
 */
#include "platform/terminal/console.h"

namespace quav {

int WaitForKeyIn(Console& console, std::string_view accepted, bool upperCase) {
  for (;;) {
    int key = console.ReadKey();
    if (upperCase && key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key != kKeyExtended && accepted.find(static_cast<char>(key)) != std::string_view::npos) {
      return key;
    }
  }
}

}  // namespace quav
