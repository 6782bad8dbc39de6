#include "platform/text/utf8.h"

namespace quav {

Utf8Step Utf8Decoder::Feed(unsigned char byte) {
  if (needed_ > 0) {
    if (byte < low_ || byte > high_) {
      Reset();
      return {Utf8Step::kInvalid, 0, true};
    }
    value_ = (value_ << 6) | (byte & 0x3Fu);
    low_ = 0x80;
    high_ = 0xBF;
    if (--needed_ > 0) return {};
    return {Utf8Step::kChar, value_, false};
  }
  if (byte < 0x80) return {Utf8Step::kChar, byte, false};
  // The first continuation byte's range rules out overlong forms (E0, F0),
  // surrogates (ED) and values past U+10FFFF (F4).
  if (byte >= 0xC2 && byte <= 0xDF) {
    needed_ = 1;
    value_ = byte & 0x1Fu;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    needed_ = 2;
    value_ = byte & 0x0Fu;
    if (byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    needed_ = 3;
    value_ = byte & 0x07u;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
  } else {
    return {Utf8Step::kInvalid, 0, false};
  }
  return {};
}

bool Utf8Decoder::Reset() {
  bool pending = needed_ > 0;
  needed_ = 0;
  low_ = 0x80;
  high_ = 0xBF;
  return pending;
}

void AppendUtf8(std::string& out, char32_t ch) {
  auto put = [&out](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (ch < 0x80) {
    put(ch);
  } else if (ch < 0x800) {
    put(0xC0 | (ch >> 6));
    put(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    put(0xE0 | (ch >> 12));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  } else {
    put(0xF0 | (ch >> 18));
    put(0x80 | ((ch >> 12) & 0x3F));
    put(0x80 | ((ch >> 6) & 0x3F));
    put(0x80 | (ch & 0x3F));
  }
}

}  // namespace quav
