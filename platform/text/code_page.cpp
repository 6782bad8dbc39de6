/*
 * Converts between CP437 bytes and Unicode, and prepares stored CP437 text for a terminal. Two
 * glyph tables hold the forward mapping; the reverse table is computed from them at compile time,
 * and the UTF-8 pair table from that one, so a changed glyph carries through to both. Text output
 * goes through the forward mapping when the terminal takes UTF-8, and otherwise stays single bytes
 * with control codes masked.
 */
#include "platform/text/code_page.h"

#include <array>
#include <string>

#include "platform/text/utf8.h"

namespace quav {
namespace {

// CP437 codes 0x00-0x1F, then 0x7F-0xFF; 0x20-0x7E are ASCII.
constexpr std::array<char32_t, 32> kLowGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};
constexpr char32_t kHouse = 0x2302;  // 0x7F
constexpr std::array<char32_t, 128> kHighGlyphs = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

}  // namespace

// Indexed by code point; 0 means no entry. ASCII 0x20-0x7E is not filled in and also reads 0, so a
// lookup has to deal with ASCII separately. The limit must lie above the largest glyph in the
// tables, U+266B.
constexpr std::array<unsigned char, kCp437CodesLimit> kCp437Codes = [] {
  std::array<unsigned char, kCp437CodesLimit> reverse{};
  reverse[kHouse] = 0x7F;
  for (std::size_t i = 0; i < kHighGlyphs.size(); ++i) {
    reverse[kHighGlyphs[i]] = static_cast<unsigned char>(0x80 + i);
  }
  for (std::size_t i = 1; i < kLowGlyphs.size(); ++i) {
    reverse[kLowGlyphs[i]] = static_cast<unsigned char>(i);
  }
  return reverse;
}();

constexpr std::array<unsigned char, kUtf8PairCount> kCp437CodesOfUtf8Pairs = [] {
  std::array<unsigned char, kUtf8PairCount> codes{};
  // C0 and C1 would lead overlong forms of ASCII: not characters.
  for (unsigned lead = 0xC2; lead <= 0xDF; ++lead) {
    for (unsigned continuation = 0x80; continuation <= 0xBF; ++continuation) {
      const char32_t ch = ((lead & 0x1Fu) << 6) | (continuation & 0x3Fu);
      // The lead byte is the low half of the index and the continuation byte the high half. For
      // U+00E9, bytes C3 A9, the index is 0xA9C3 and the value 0x82. Pairs without a CP437
      // character hold 0.
      codes[lead | continuation << 8] = kCp437Codes[ch];
    }
  }
  return codes;
}();

char32_t Cp437ToUnicode(unsigned char code) {
  if (code < 0x20) return kLowGlyphs[code];
  if (code < 0x7F) return code;
  if (code == 0x7F) return kHouse;
  return kHighGlyphs[code - 0x80u];
}

void AppendCp437AsUtf8(std::string& out, std::string_view cp437, NullByte nullByte) {
  const char32_t null = nullByte == NullByte::kBlank ? U' ' : kNullSymbol;
  for (char c : cp437) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 0x80 && code >= 0x20 && code != 0x7F) {
      out.push_back(c);  // the common case, without the table
    } else {
      // Code 0 is replaced before the lookup, which would give U+0000. Other control codes become
      // glyphs: 0x1B is written as U+2190, not as ESC.
      AppendUtf8(out, code == 0 ? null : Cp437ToUnicode(code));
    }
  }
}

void AppendStoredText(std::string& out, std::string_view cp437, bool utf8) {
  if (utf8) {
    AppendCp437AsUtf8(out, cp437, NullByte::kBlank);
    return;
  }
  for (char c : cp437) {
    auto code = static_cast<unsigned char>(c);
    // Codes 0x80-0x9F count as controls because eight-bit terminals read them as C1 controls. So
    // 0x82 becomes '?', as does a line feed, while 0xE1 passes as it is.
    bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
    out.push_back(control ? '?' : c);
  }
}

std::string StoredTextForTerminal(std::string_view cp437, bool utf8) {
  std::string out;
  AppendStoredText(out, cp437, utf8);
  return out;
}

}  // namespace quav
