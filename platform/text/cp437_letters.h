#pragma once
// The letters of code page 437 for a search: each accented letter's plain
// one (é, è, ê, ë and É to e), so a text typed without accents finds the
// texts that have them, and which codes are letters or digits, where a whole
// word starts and ends. Letters whose base is not one ASCII letter (æ, ß, the
// Greek ones) are their own base.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/text/ascii_text.h"

namespace quav {

namespace cp437_letters_detail {
constexpr std::array<std::uint8_t, 256> MakeBaseTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  // 0x80 to 0x9A, then 0xA0 to 0xA5: Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ
  // ô ö ò û ù ÿ Ö Ü, then á í ó ú ñ Ñ.
  constexpr char kFrom80[] = "CueaaaaceeeiiiAAEaAooouuyOU";
  for (std::size_t i = 0; i + 1 < sizeof kFrom80; ++i) {
    table[0x80 + i] = static_cast<std::uint8_t>(kFrom80[i]);
  }
  table[0x91] = 0x91;  // æ
  table[0x92] = 0x92;  // Æ
  constexpr char kFromA0[] = "aiounN";
  for (std::size_t i = 0; i + 1 < sizeof kFromA0; ++i) {
    table[0xA0 + i] = static_cast<std::uint8_t>(kFromA0[i]);
  }
  return table;
}

constexpr std::array<bool, 256> MakeWordTable() {
  std::array<bool, 256> table{};
  for (std::size_t c = '0'; c <= '9'; ++c) table[c] = true;
  for (char c = 'A'; c <= 'Z'; ++c) {
    table[static_cast<unsigned char>(c)] = table[static_cast<unsigned char>(LowerAscii(c))] = true;
  }
  for (std::size_t c = 0x80; c <= 0x9A; ++c) table[c] = true;  // Ç to Ü
  for (std::size_t c = 0xA0; c <= 0xA5; ++c) table[c] = true;  // á to Ñ
  for (std::size_t c = 0xE0; c <= 0xEB; ++c) table[c] = true;  // α to δ
  table[0xED] = table[0xEE] = true;                            // φ, ε
  return table;
}
}  // namespace cp437_letters_detail

// Each CP437 code's letter without its accent, in the same case; the code
// itself when it has no accent.
inline constexpr std::array<std::uint8_t, 256> kCp437Base = cp437_letters_detail::MakeBaseTable();

// Whether a CP437 code is a letter or a digit: what a whole word is made of.
inline constexpr std::array<bool, 256> kCp437WordCharacter = cp437_letters_detail::MakeWordTable();

}  // namespace quav
