#pragma once
// The control sequences the program writes to a terminal.

#include <string_view>

namespace quav {

// Cursor home, then erase the whole screen.
inline constexpr std::string_view kClearScreenCode = "\x1b[H\x1b[2J";

}  // namespace quav
