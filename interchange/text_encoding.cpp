/*
 * Turns input in a single-byte character set into UTF-8 while it is being read. The constructor
 * works out the UTF-8 form of all 256 bytes once, and Read then only looks bytes up. Since each
 * byte converts on its own, nothing has to be carried from one block of the source to the next.
 */
#include "interchange/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "platform/text/ascii_text.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

// Windows-1252's 0x80-0x9F; 0 where it assigns no character.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

char32_t CharacterOf(unsigned char byte, TextEncoding encoding) {
  // Tested before the encoding, so that a tab or line end stays a control character under CP437
  // too instead of becoming a glyph.
  if (byte < 0x80) return byte;
  switch (encoding) {
    case TextEncoding::kCp437: return Cp437ToUnicode(byte);
    case TextEncoding::kWindows1252:
      // 0x80 becomes U+20AC, while 0x81, whose entry is 0, falls through to U+0081. From 0xA0 up
      // the byte is its own code point, as in Latin-1.
      if (byte < 0xA0 && kWindows1252High[byte - 0x80u] != 0) return kWindows1252High[byte - 0x80u];
      return byte;
    case TextEncoding::kLatin1:
    case TextEncoding::kUtf8: break;
  }
  return byte;
}

}  // namespace

std::optional<TextEncoding> TextEncodingNamed(std::string_view name) {
  struct Name {
    std::string_view name;
    TextEncoding encoding;
  };
  static constexpr Name kNames[] = {
      {"utf-8", TextEncoding::kUtf8},
      {"utf8", TextEncoding::kUtf8},
      {"windows-1252", TextEncoding::kWindows1252},
      {"cp1252", TextEncoding::kWindows1252},
      {"latin-1", TextEncoding::kLatin1},
      {"latin1", TextEncoding::kLatin1},
      {"iso-8859-1", TextEncoding::kLatin1},
      {"cp437", TextEncoding::kCp437},
      {"ibm437", TextEncoding::kCp437},
  };
  for (const Name& known : kNames) {
    if (NamesEqualIgnoringCase(name, known.name)) return known.encoding;
  }
  return std::nullopt;
}

Utf8FromEncoding::Utf8FromEncoding(ByteSource& source, TextEncoding encoding) : source_(source) {
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    // UTF-8 input passes through byte for byte: encoding each byte of a multi-byte character as a
    // character of its own would garble it.
    if (encoding == TextEncoding::kUtf8) {
      utf8_[byte] = std::string(1, static_cast<char>(byte));
    } else {
      AppendUtf8(utf8_[byte], CharacterOf(byte, encoding));
    }
  }
}

std::size_t Utf8FromEncoding::Read(char* buffer, std::size_t size) {
  // The source is asked again only once pending_ is used up, because a block can grow in
  // conversion and outlast several calls.
  if (pendingAt_ == pending_.size()) {
    pending_.clear();
    pendingAt_ = 0;
    const std::size_t got = source_.Read(raw_.data(), raw_.size());
    if (got == 0) return 0;
    for (std::size_t i = 0; i < got; ++i) pending_ += utf8_[static_cast<unsigned char>(raw_[i])];
  }
  // With 5000 bytes pending and a size of 4096, this call gives 4096 and the next 904, so a short
  // count is not the end of the input. A cut may fall inside a character.
  const std::size_t count = std::min(size, pending_.size() - pendingAt_);
  std::memcpy(buffer, pending_.data() + pendingAt_, count);
  pendingAt_ += count;
  return count;
}

}  // namespace quav
