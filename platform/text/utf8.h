#pragma once
// UTF-8 in both directions: an incremental decoder for bytes that arrive one
// at a time (keys), and an encoder for text bound for the terminal.

#include <string>

namespace quav {

// What feeding one byte gave.
struct Utf8Step {
  enum Kind { kNeedMore, kChar, kInvalid };
  Kind kind = kNeedMore;
  char32_t ch = 0;     // for kChar
  bool retry = false;  // the byte broke an unfinished character: feed it again
};

// What a byte at the start of a character begins: the continuation bytes it
// needs (0: it begins none, being ASCII or not a lead byte at all), its own
// bits of the value, and the range the first continuation byte must lie in.
// E0 and F0 rule out overlong forms, ED surrogates, F4 values past U+10FFFF.
struct Utf8Lead {
  int needed = 0;
  char32_t bits = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
};
constexpr Utf8Lead Utf8LeadOf(unsigned char byte) {
  Utf8Lead lead;
  if (byte >= 0xC2 && byte <= 0xDF) {
    lead.needed = 1;
    lead.bits = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    lead.needed = 2;
    lead.bits = byte & 0x0Fu;
    if (byte == 0xE0) lead.low = 0xA0;
    if (byte == 0xED) lead.high = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    lead.needed = 3;
    lead.bits = byte & 0x07u;
    if (byte == 0xF0) lead.low = 0x90;
    if (byte == 0xF4) lead.high = 0x8F;
  }
  return lead;
}

// Strict decoder: overlong forms, surrogates and values above U+10FFFF are
// invalid. An invalid byte, or an unfinished character, counts as one kInvalid.
class Utf8Decoder {
 public:
  Utf8Step Feed(unsigned char byte);
  // An unfinished character is pending.
  bool Pending() const { return needed_ > 0; }
  // Drops the unfinished character, if any; true when there was one.
  bool Reset();

 private:
  char32_t value_ = 0;
  int needed_ = 0;            // continuation bytes still to come
  unsigned char low_ = 0x80;  // allowed range of the next continuation byte
  unsigned char high_ = 0xBF;
};

void AppendUtf8(std::string& out, char32_t ch);

}  // namespace quav
