#pragma once
// Text for messages. Text from outside (a configuration value, a file name, a field of an input
// file) quoted back in a message. It may hold escape sequences that would
// drive the terminal, and it may be huge, so it is made safe and short first.

#include <cstddef>
#include <string>
#include <string_view>

namespace quav {

// The most bytes of quoted text a message shows before the ellipsis.
inline constexpr std::size_t kQuotedTextLimit = 60;

// `text` with every control byte (0x00-0x1F, 0x7F) and every C1 control
// (U+0080-U+009F, as UTF-8 or as a lone byte) written as \xHH and a
// backslash doubled; other bytes pass. For text with a bound of its own,
// such as quavedit's configuration name, cut to its capacity as it is read.
std::string EscapedForMessage(std::string_view text);
// EscapedForMessage, with everything past kQuotedTextLimit bytes of the
// result replaced by "...": for text with no bound of its own (a
// configuration value, a file's content, a command line's argument). UTF-8
// characters and escapes are never cut in the middle.
std::string QuotedForMessage(std::string_view text);

// QuotedForMessage's text in double quotes: `unknown column "genre"`.
std::string InQuotes(std::string_view text);

// A count and its noun, as every message counts: "1 song", "20 songs".
std::string Counted(long long count, std::string_view one, std::string_view many);

}  // namespace quav
