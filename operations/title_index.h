#pragma once
// The index the song list is written from: for every record read, in file
// order, its song number, level, title as stored (still scrambled) and its
// position in the file. One program-wide area sized for the largest file,
// allocated once. Entries count from 1; entry 1 is the first record read (the
// header).

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>

#include "songfile/counted_text.h"
#include "songfile/song_file.h"

namespace quav {

class TitleIndex {
 public:
  // Header and the most songs a file holds (record counts are signed 16-bit).
  static constexpr std::int32_t kCapacity = kMaxSongs + 1;
  // Up to this many records the order is exactly the one the exchange
  // procedure leaves, ties included; beyond it equal titles keep file order.
  static constexpr std::int32_t kExchangeSortLimit = 500;
  static constexpr std::size_t kTitleCapacity = 80;
  using Title = CountedText<kTitleCapacity>;

  std::int16_t Number(std::int32_t entry) const { return numbers_[Slot(entry)]; }
  char Level(std::int32_t entry) const { return levels_[Slot(entry)]; }
  const Title& TitleOf(std::int32_t entry) const { return titles_[Slot(entry)]; }
  std::int32_t Position(std::int32_t entry) const { return positions_[Slot(entry)]; }

  void Set(std::int32_t entry, std::int16_t number, char level, const Title& title,
           std::int32_t position);
  // Exchanges entries i and j whole.
  void Swap(std::int32_t i, std::int32_t j);
  // Sorts entries 1..count by stored title, equal titles by position, in
  // O(count log count), using the index's own scratch area.
  void SortByTitle(std::int32_t count);

 private:
  // What the sort moves: a slot and the first sixteen bytes of its title as two
  // numbers, big end first, so most comparisons stay in a compact array.
  struct SortItem {
    std::array<std::uint64_t, 2> key;
    std::int32_t slot;
  };

  static std::size_t Slot(std::int32_t entry) { return static_cast<std::size_t>(entry - 1); }
  bool Before(const SortItem& a, const SortItem& b) const;

  std::array<std::int16_t, kCapacity> numbers_{};
  std::array<char, kCapacity> levels_{};
  std::array<Title, kCapacity> titles_{};
  std::array<std::int32_t, kCapacity> positions_{};
  // Scratch of the sort.
  std::array<SortItem, kCapacity> items_{};
};

// Stored titles compared as byte strings: the first differing byte decides,
// unsigned; a prefix is smaller than the longer title.
std::strong_ordering CompareTitles(const TitleIndex::Title& a, const TitleIndex::Title& b);
bool TitleGreater(const TitleIndex::Title& a, const TitleIndex::Title& b);

// Exchanges entries i and j of the index.
void SwapEntries(TitleIndex& index, std::int32_t i, std::int32_t j);

// Orders entries 1..count by stored title: the exchange procedure for up to
// kExchangeSortLimit entries, by title and position beyond.
void OrderTitles(TitleIndex& index, std::int32_t count);

// Reads `count` records from the file's current position (record 0) into
// entries 1..count, in file order. The file is left after the last record
// read. count must not exceed TitleIndex::kCapacity.
void FillTitleIndex(TitleIndex& index, SongFile& file, std::int32_t count);

// FillTitleIndex, then OrderTitles.
void SortTitles(TitleIndex& index, SongFile& file, std::int32_t count);

}  // namespace quav
