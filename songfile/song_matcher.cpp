/*
 * Looks for a text inside a song's stored fields by bringing both sides to one folded, still
 * scrambled form. The lookup tables are built at compile time and indexed by stored byte. The
 * constructor picks a table and folds the wanted text once; Matches then hands the chosen fields
 * to Holds, which folds the record's bytes as it compares.
 */
#include "songfile/song_matcher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "platform/text/cp437_case.h"
#include "platform/text/cp437_letters.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

// Folds a stored (scrambled) byte to the stored form of its small letter, and
// with `plain` to that of its letter without an accent, so a text is compared
// without unscrambling it first.
constexpr std::array<std::uint8_t, 256> MakeStoredFold(bool plain) {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t stored = 0; stored < table.size(); ++stored) {
    const auto code = static_cast<std::uint8_t>(stored - ScrambleOffset);
    std::uint8_t folded = kCp437Fold[code];
    // Folded again after the accent is gone, so the result is a small letter whichever case the
    // base table gives.
    if (plain) folded = kCp437Fold[kCp437Base[folded]];
    table[stored] = static_cast<std::uint8_t>(folded + ScrambleOffset);
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kStoredFold = MakeStoredFold(false);
constexpr std::array<std::uint8_t, 256> kStoredPlainFold = MakeStoredFold(true);

constexpr std::array<bool, 256> MakeStoredWordCharacter() {
  std::array<bool, 256> table{};
  for (std::size_t stored = 0; stored < table.size(); ++stored) {
    table[stored] = kCp437WordCharacter[static_cast<std::uint8_t>(stored - ScrambleOffset)];
  }
  return table;
}
constexpr std::array<bool, 256> kStoredWordCharacter = MakeStoredWordCharacter();

// Folds before looking up the base, so a capital alone doesn't count as an accent. One accented
// letter makes the whole search accent-sensitive.
bool HasAccent(std::string_view cp437Text) {
  return std::any_of(cp437Text.begin(), cp437Text.end(), [](char c) {
    const std::uint8_t folded = kCp437Fold[static_cast<std::uint8_t>(c)];
    return kCp437Base[folded] != folded;
  });
}

}  // namespace

SongMatcher::SongMatcher(std::string_view cp437Text, const SongSearch& search)
    : search_(search), fold_(HasAccent(cp437Text) ? &kStoredFold : &kStoredPlainFold) {
  folded_.reserve(cp437Text.size());
  for (const char c : cp437Text) {
    const auto stored = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) + ScrambleOffset);
    folded_ += static_cast<char>((*fold_)[stored]);
  }
}

bool SongMatcher::Holds(std::span<const std::uint8_t> stored) const {
  if (stored.size() < folded_.size()) return false;
  const std::array<std::uint8_t, 256>& fold = *fold_;
  const auto same = [&fold](std::uint8_t text, char wanted) {
    // `wanted` went through the same table in the constructor, so only the record's byte is folded
    // here. The cast keeps codes above 127 equal where char is signed.
    return fold[text] == static_cast<std::uint8_t>(wanted);
  };
  for (auto from = stored.begin();;) {
    const auto at = std::search(from, stored.end(), folded_.begin(), folded_.end(), same);
    if (at == stored.end()) return false;
    if (!search_.wholeWords) return true;
    const auto after = at + static_cast<std::ptrdiff_t>(folded_.size());
    const bool startsWord = at == stored.begin() || !kStoredWordCharacter[*(at - 1)];
    const bool endsWord = after == stored.end() || !kStoredWordCharacter[*after];
    if (startsWord && endsWord) return true;
    // Moves on one byte, not the text's length, since occurrences may overlap: for whole words "a
    // a" in "ba a a", the one at 1 fails after the b, the one at 3 matches.
    from = at + 1;
  }
}

bool SongMatcher::Matches(const StoredSongFields& song) const {
  // Comes before the field choices, so an empty text matches even with all three turned off.
  if (folded_.empty()) return true;
  return (search_.title && Holds(song.Title())) || (search_.clue && Holds(song.Clue())) ||
         (search_.lyrics && Holds(song.Lyrics()));
}

}  // namespace quav
