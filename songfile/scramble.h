#pragma once
// Stored texts are scrambled: each character is kept as (c + ScrambleOffset)
// mod 256. Every program that reads or writes the file uses the same offset;
// the length byte is never scrambled.

#include <cstdint>

#include "songfile/counted_text.h"

namespace quav {

inline constexpr std::uint8_t ScrambleOffset = 53;

template <std::size_t Capacity>
void ScrambleText(CountedText<Capacity>& text) {
  for (std::size_t i = 0; i < text.Length(); ++i) {
    text.Chars()[i] = static_cast<std::uint8_t>(text.Chars()[i] + ScrambleOffset);
  }
}

template <std::size_t Capacity>
void UnscrambleText(CountedText<Capacity>& text) {
  for (std::size_t i = 0; i < text.Length(); ++i) {
    text.Chars()[i] = static_cast<std::uint8_t>(text.Chars()[i] - ScrambleOffset);
  }
}

}  // namespace quav
