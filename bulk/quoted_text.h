#pragma once
// Text from the command line or an input, in double quotes and made safe for
// a message by QuotedForMessage.

#include <string>
#include <string_view>

namespace quav {

std::string InQuotes(std::string_view text);

}  // namespace quav
