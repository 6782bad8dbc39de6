#pragma once
// Clue and lyrics are typed as two lines and stored as one text.

#include <cstddef>
#include <string>

#include "platform/terminal/console.h"

namespace quav {

// The second line keeps at most this many characters.
inline constexpr std::size_t kSecondLineMax = 80;

// Reads a first line of at most `capacity` characters and a second of at most
// kSecondLineMax, and joins them as first, one blank, second, cut to `capacity`.
std::string ReadJoinedLines(Console& console, std::size_t capacity);

}  // namespace quav
