/*
 * Decodes through state kept between Feed calls: a lead byte sets how many continuation bytes are
 * owed, and each of those shifts in six bits. Encoding is stateless.
 */
#include "platform/text/utf8.h"

namespace quav {

Utf8Step Utf8Decoder::Feed(unsigned char byte) {
  if (needed_ > 0) {
    if (byte < low_ || byte > high_) {
      Reset();
      // The byte was not consumed, as it may start a character itself: E2 then 41 gives kInvalid,
      // and feeding 41 again gives 'A'.
      return {Utf8Step::kInvalid, 0, true};
    }
    value_ = (value_ << 6) | (byte & 0x3Fu);
    // Only the first continuation byte has a narrowed range.
    low_ = 0x80;
    high_ = 0xBF;
    if (--needed_ > 0) return {};
    return {Utf8Step::kChar, value_, false};
  }
  if (byte < 0x80) return {Utf8Step::kChar, byte, false};
  const Utf8Lead lead = Utf8LeadOf(byte);
  if (lead.needed == 0) return {Utf8Step::kInvalid, 0, false};
  needed_ = lead.needed;
  value_ = lead.bits;
  low_ = lead.low;
  high_ = lead.high;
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
    // U+20AC becomes E2 82 AC.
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
