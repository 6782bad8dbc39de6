#pragma once
// Stored texts are scrambled: each character is kept as (c + ScrambleOffset)
// mod 256. Every program that reads or writes the file uses the same offset;
// the length byte is never scrambled.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quav {

inline constexpr std::uint8_t ScrambleOffset = 53;

// Scrambles `count` plain bytes into `stored`, which may be the same bytes.
inline void ScrambleBytes(const char* plain, std::size_t count, std::uint8_t* stored) {
  for (std::size_t i = 0; i < count; ++i) {
    stored[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[i]) + ScrambleOffset);
  }
}

// Unscrambles `count` stored bytes into `plain`, which may be the same bytes.
inline void UnscrambleBytes(const std::uint8_t* stored, std::size_t count, char* plain) {
  for (std::size_t i = 0; i < count; ++i) {
    plain[i] = static_cast<char>(static_cast<std::uint8_t>(stored[i] - ScrambleOffset));
  }
}

// A stored text's plain bytes.
inline std::string Unscrambled(std::span<const std::uint8_t> stored) {
  std::string plain(stored.size(), '\0');
  UnscrambleBytes(stored.data(), stored.size(), plain.data());
  return plain;
}

}  // namespace quav
