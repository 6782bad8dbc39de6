#pragma once
// The small ASCII helpers every layer shares: letter case, hex digits and
// blanks. Bytes past ASCII pass through them as they are, so a name, a key or
// a header value is compared byte for byte beyond its ASCII letters.

#include <string>
#include <string_view>

namespace quav {

constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with its ASCII letters made small, or capital.
std::string LowerAsciiText(std::string_view text);
std::string UpperAsciiText(std::string_view text);

// ASCII letters compare without regard to case; other bytes as they are.
bool NamesEqualIgnoringCase(std::string_view a, std::string_view b);

// The value of a hex digit of either case, or -1 for any other byte.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

enum class HexLetters { kSmall, kCapital };

// The hex digit of the low four bits of `value`.
constexpr char HexDigit(unsigned value, HexLetters letters = HexLetters::kSmall) {
  return (letters == HexLetters::kSmall ? "0123456789abcdef" : "0123456789ABCDEF")[value & 0xFu];
}

// Appends `byte` as two hex digits.
void AppendHexByte(std::string& out, unsigned char byte, HexLetters letters = HexLetters::kSmall);

// A blank or a control byte: what separates the words of a DOS command tail or
// a configuration line.
constexpr bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// `text` without the leading and trailing bytes `isBlank` accepts.
template <typename IsBlank>
constexpr std::string_view TrimmedBy(std::string_view text, IsBlank isBlank) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// `text` without leading and trailing spaces and tabs (HTTP's optional white space).
constexpr std::string_view TrimmedOfSpacesAndTabs(std::string_view text) {
  return TrimmedBy(text, [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace quav
