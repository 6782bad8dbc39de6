/*
 * Whole-string forms of the header's one-byte helpers, so bytes past ASCII come out unchanged.
 */
#include "platform/text/ascii_text.h"

#include <algorithm>

namespace quav {

std::string LowerAsciiText(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = LowerAscii(c);
  return lowered;
}

std::string UpperAsciiText(std::string_view text) {
  std::string raised(text);
  for (char& c : raised) c = UpperAscii(c);
  return raised;
}

bool NamesEqualIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many bytes of `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

void AppendHexByte(std::string& out, unsigned char byte, HexLetters letters) {
  // HexDigit masks to four bits: 0x3C gives '3', then 'c'.
  out.push_back(HexDigit(byte >> 4u, letters));
  out.push_back(HexDigit(byte, letters));
}

}  // namespace quav
