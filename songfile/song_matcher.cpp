/*
 * Searches a song's texts while they are still scrambled. The constructor folds and scrambles the
 * wanted text once, and Matches then folds each stored byte through a table built at compile time,
 * so both sides meet in the same form.
 */
#include "songfile/song_matcher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/text/cp437_case.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

// Folds a stored (scrambled) byte to the stored form of its small letter, so
// a text is compared without unscrambling it first.
constexpr std::array<std::uint8_t, 256> MakeStoredFold() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t stored = 0; stored < table.size(); ++stored) {
    const auto plain = static_cast<std::uint8_t>(stored - ScrambleOffset);
    table[stored] = static_cast<std::uint8_t>(kCp437Fold[plain] + ScrambleOffset);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kStoredFold = MakeStoredFold();

// Only the stored side is folded here, so the needle must come in already folded and scrambled.
bool Holds(std::span<const std::uint8_t> stored, const std::string& needle) {
  if (stored.size() < needle.size()) return false;
  return std::search(stored.begin(), stored.end(), needle.begin(), needle.end(),
                     [](std::uint8_t text, char wanted) {
                       // Where char is signed, bytes from 0x80 up would compare as negative
                       // without the cast and never match.
                       return kStoredFold[text] == static_cast<std::uint8_t>(wanted);
                     }) != stored.end();
}

}  // namespace

SongMatcher::SongMatcher(std::string_view cp437Text) {
  folded_.reserve(cp437Text.size());
  for (const char c : cp437Text) {
    const std::uint8_t folded = kCp437Fold[static_cast<std::uint8_t>(c)];
    folded_ += static_cast<char>(static_cast<std::uint8_t>(folded + ScrambleOffset));
  }
}

bool SongMatcher::Matches(const StoredSongFields& song) const {
  // Needed before Holds, which finds an empty needle in no empty text: std::search then returns
  // the end.
  if (folded_.empty()) return true;
  return Holds(song.Title(), folded_) || Holds(song.Clue(), folded_) ||
         Holds(song.Lyrics(), folded_);
}

}  // namespace quav
