#pragma once
// Code page 437, the character set the data file is stored in, and its
// conversion to and from the terminal's character set.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quav {

// The character a CP437 code shows. 0x01-0x1F and 0x7F are their glyphs
// (smiley ... house); 0x00 maps to U+0000.
char32_t Cp437ToUnicode(unsigned char code);

// The reverse of the glyph table for the characters from U+0080 up to
// kCp437CodesLimit (every glyph is below it): each one's CP437 code, or 0 for
// none, as no character outside ASCII maps to code 0. The conversion of
// imported text reads it directly, a character at a time.
inline constexpr char32_t kCp437CodesLimit = 0x2670;
extern const std::array<unsigned char, kCp437CodesLimit> kCp437Codes;
// The same codes for the two-byte UTF-8 characters (U+0080 to U+07FF, where
// the accented letters are), indexed by the character's two bytes as one
// little-endian 16-bit number, lead | continuation << 8: 0 where those bytes
// are not such a character or it has no code. One load a character, with
// the decoding and its checks already done when the table was made.
inline constexpr std::size_t kUtf8PairCount = 1 << 16;
extern const std::array<unsigned char, kUtf8PairCount> kCp437CodesOfUtf8Pairs;

// The CP437 code of a character: ASCII (control characters included) is its
// own code, a glyph its code; none when CP437 lacks the character.
inline std::optional<unsigned char> Cp437CodeOf(char32_t ch) {
  if (ch < 0x80) return static_cast<unsigned char>(ch);
  if (ch >= kCp437CodesLimit || kCp437Codes[ch] == 0) return std::nullopt;
  return kCp437Codes[ch];
}

// Byte 0 has no glyph of its own. On the screen it is a blank, and nothing
// typed becomes it; in a text file it travels as U+2400 SYMBOL FOR NULL both
// ways, so that every byte goes out and comes back as itself.
enum class NullByte { kBlank, kSymbol };
inline constexpr char32_t kNullSymbol = 0x2400;

// CP437 bytes as UTF-8, every byte its glyph (0x00 by `nullByte`).
void AppendCp437AsUtf8(std::string& out, std::string_view cp437, NullByte nullByte);

// Whether the user's locale (LANG, LC_ALL ...) uses UTF-8. Leaves the
// program's own locale as it was.
bool LocaleIsUtf8();

// Stored bytes as text for the terminal. UTF-8: each byte becomes its CP437
// glyph (0x00 a blank). Other charsets: bytes pass through, except control
// bytes (0x00-0x1F, 0x7F and the C1 range 0x80-0x9F), which become '?', so a
// data file can never send a control sequence to the terminal.
void AppendStoredText(std::string& out, std::string_view cp437, bool utf8);
std::string StoredTextForTerminal(std::string_view cp437, bool utf8);

}  // namespace quav
