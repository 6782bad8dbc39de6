#pragma once
// Letter case in code page 437: the ASCII letters and the accented capitals
// the code page has beside their small letters (Ç/ç, Ü/ü, É/é, Ä/ä, Å/å,
// Æ/æ, Ö/ö, Ñ/ñ, and the Greek Σ/σ, Φ/φ). Small letters without a capital in
// the code page (á, è, ß, ...) are their own fold.

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/text/ascii_text.h"

namespace quav {

namespace cp437_case_detail {
constexpr std::array<std::uint8_t, 256> MakeFoldTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  for (char c = 'A'; c <= 'Z'; ++c) {
    table[static_cast<std::uint8_t>(c)] = static_cast<std::uint8_t>(LowerAscii(c));
  }
  constexpr std::uint8_t kPairs[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                        {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
                                        {0xE4, 0xE5}, {0xE8, 0xED}};
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}
}  // namespace cp437_case_detail

// Each CP437 code's small letter, or the code itself when it has none.
inline constexpr std::array<std::uint8_t, 256> kCp437Fold = cp437_case_detail::MakeFoldTable();

}  // namespace quav
