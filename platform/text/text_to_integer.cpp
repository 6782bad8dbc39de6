/*
 * Scans a text once from left to right, building a magnitude in 64 bits and applying the sign at
 * the end, and cuts a 32-bit value down to 16 bits for callers that need it.
 */
#include "platform/text/text_to_integer.h"

#include <cstdint>
#include <optional>

#include "platform/text/ascii_text.h"

namespace quav {

namespace {

// A hex digit too large for the base counts as no digit: 'A' gives 10 in base 16 but -1 in base
// 10.
int DigitValue(char c, int base) {
  const int value = HexDigitValue(c);
  return value < base ? value : -1;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;  // no digits
  // Accumulate as a magnitude; -2147483648 fits only when negative.
  std::int64_t magnitude = 0;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return std::nullopt;
    magnitude = magnitude * base + digit;
    // Checked after every digit, so the magnitude never grows far past 32 bits and a very long
    // text cannot overflow the 64-bit product.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::int32_t TextToInteger(std::string_view text) { return ParseInteger(text).value_or(0); }

// Wraps instead of clamping: 65537 gives 1 and 40000 gives -25536.
std::int16_t Low16(std::int32_t value) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu));
}

}  // namespace quav
