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
  int needed_ = 0;           // continuation bytes still to come
  unsigned char low_ = 0x80;  // allowed range of the next continuation byte
  unsigned char high_ = 0xBF;
};

void AppendUtf8(std::string& out, char32_t ch);

}  // namespace quav
