#pragma once
// JSON text for the export and the messages: strings in UTF-8, escaping only what RFC 8259
// requires (the quote, the backslash and U+0000-U+001F).

#include <string>
#include <string_view>

namespace quav {

// `utf8` as the inside of a JSON string: the quote and the backslash
// escaped, control characters by their short escape or \u00XX, and each
// byte that is not part of a whole UTF-8 character as U+FFFD, so that the
// JSON stays UTF-8 whatever text it quotes.
void AppendJsonEscaped(std::string& out, std::string_view utf8);
// `utf8` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8);

}  // namespace quav
