#pragma once
// Text from outside (a configuration value, a file name, a field of an input
// file) quoted back in a message. It may hold escape sequences that would
// drive the terminal, and it may be huge, so it is made safe and short first.

#include <cstddef>
#include <string>
#include <string_view>

namespace quav {

// The most bytes of quoted text a message shows before the ellipsis.
inline constexpr std::size_t kQuotedTextLimit = 60;

// `text` with every control byte (0x00-0x1F, 0x7F) and every C1 control
// (U+0080-U+009F, as UTF-8 or as a lone byte) written as \xHH, a backslash
// doubled, and everything past kQuotedTextLimit bytes of the result replaced
// by "...". UTF-8 characters are never cut in the middle; other bytes pass.
std::string QuotedForMessage(std::string_view text);

// QuotedForMessage's text in double quotes: `unknown column "genre"`.
std::string InQuotes(std::string_view text);

}  // namespace quav
