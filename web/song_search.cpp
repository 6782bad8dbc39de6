/*
 * Decides whether a stored record holds a query in its title, clue or lyrics, ignoring case. The
 * constructor converts the query to CP437 and folds it once. Matches then unscrambles and folds
 * each field through the same table, so a plain byte search is enough.
 */
#include "web/song_search.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/text/cp437_conversion.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

// Also the size of FieldHolds' stack buffer, so a capacity passed to it must not be larger.
constexpr std::size_t kTextCapacity = 160;

// Each CP437 code's lower-case letter: ASCII, and the capitals code page 437
// has beside their small letters.
constexpr std::array<std::uint8_t, 256> MakeFoldTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  for (std::size_t c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 'a');
  constexpr std::uint8_t kPairs[][2] = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                        {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
                                        {0xE4, 0xE5}, {0xE8, 0xED}};
  // Folding goes one way: 0x8E becomes 0x84, and 0x84 stays itself.
  for (const auto& pair : kPairs) table[pair[0]] = pair[1];
  return table;
}
constexpr std::array<std::uint8_t, 256> kFold = MakeFoldTable();

bool FieldHolds(const RecordBytes& record, std::size_t offset, std::size_t capacity,
                const std::string& needle) {
  // The byte at `offset` is the field's length. It is capped because a damaged value, say 200 in a
  // field of 160, would carry the search into bytes beyond the field.
  const std::size_t length = std::min<std::size_t>(record[offset], capacity);
  if (length < needle.size()) return false;
  std::array<char, kTextCapacity> text{};
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(
        kFold[static_cast<std::uint8_t>(record[offset + 1 + i] - ScrambleOffset)]);
  }
  return std::string_view(text.data(), length).find(needle) != std::string_view::npos;
}

}  // namespace

SongMatcher::SongMatcher(std::string_view utf8Query) {
  Cp437Problems problems;
  AppendUtf8AsCp437(folded_, utf8Query, {}, problems);
  impossible_ = problems.Any();
  for (char& c : folded_) c = static_cast<char>(kFold[static_cast<std::uint8_t>(c)]);
}

bool SongMatcher::Matches(const RecordBytes& record) const {
  // Tested before the empty query, which matches every song; an impossible query must match none,
  // whatever text its conversion left.
  if (impossible_) return false;
  if (folded_.empty()) return true;
  return FieldHolds(record, kTitleOffset, kTitleCapacity, folded_) ||
         FieldHolds(record, kClueOffset, kTextCapacity, folded_) ||
         FieldHolds(record, kLyricsOffset, kTextCapacity, folded_);
}

}  // namespace quav
