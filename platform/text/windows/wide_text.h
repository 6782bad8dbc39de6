#pragma once
// UTF-8, the program's text everywhere, to and from UTF-16, the text of
// Windows's wide calls (file names, the console). Windows only.

#include <string>
#include <string_view>

namespace quav {

// Bytes that are not UTF-8 become U+FFFD, as Windows converts them.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace quav
