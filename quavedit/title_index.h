#pragma once
// The index the alphabetical song list is written from: for every record read,
// in file order, its song number, level, title as stored (still scrambled) and
// its position in the file. One program-wide area sized for the largest file,
// allocated once. Entries count from 1; entry 1 is the first record read (the
// header).

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/files/record_file.h"
#include "songfile/counted_text.h"
#include "songfile/song_record.h"

namespace quav {

class TitleIndex {
 public:
  // Header and the most songs a file holds (record counts are signed 16-bit).
  static constexpr std::int32_t kCapacity = kMaxSongs + 1;
  // Up to this many records the order is exactly the one the exchange
  // procedure leaves, ties included; beyond it equal titles keep file order.
  static constexpr std::int32_t kExchangeSortLimit = 500;
  // Stored titles hold at most this many characters, so nothing is cut.
  static constexpr std::size_t kTitleCapacity = quav::kTitleCapacity;
  using Title = CountedText<kTitleCapacity>;

  std::int16_t Number(std::int32_t entry) const { return At(entry).number; }
  char Level(std::int32_t entry) const { return At(entry).level; }
  const Title& TitleOf(std::int32_t entry) const { return At(entry).title; }
  std::int32_t Position(std::int32_t entry) const { return At(entry).position; }
  // Asks the processor to start loading an entry that is needed soon.
  void Prefetch(std::int32_t entry) const {
    __builtin_prefetch(&At(entry));
    __builtin_prefetch(reinterpret_cast<const char*>(&At(entry)) + sizeof(Entry) - 1);
  }

  // Entry `entry` from the bytes of the record at `position`.
  void SetFromRecord(std::int32_t entry, std::span<const std::uint8_t, kSongRecordSize> record,
                     std::int32_t position);
  // Exchanges entries i and j whole.
  void Swap(std::int32_t i, std::int32_t j);
  // Sorts entries 1..count by stored title, equal titles by position, in
  // O(count log count), using the index's own scratch area. Entries stay where
  // they are; only the order they are seen in changes.
  void SortByTitle(std::int32_t count);

  // What the sort moves: the leading bytes of a title as numbers, big end
  // first, and the entry's slot in the low bits.
  struct SortItem {
    std::uint64_t high;
    std::uint64_t low;
  };

 private:
  struct Entry {
    std::int32_t position;
    std::int16_t number;
    char level;
    Title title;
  };
  static std::size_t Index(std::int32_t entry) { return static_cast<std::size_t>(entry - 1); }
  const Entry& At(std::int32_t entry) const {
    return entries_[static_cast<std::size_t>(order_[Index(entry)])];
  }
  Entry& At(std::int32_t entry) { return entries_[static_cast<std::size_t>(order_[Index(entry)])]; }
  bool Before(const SortItem& a, const SortItem& b) const;

  std::array<Entry, kCapacity> entries_{};
  // Entry j is entries_[order_[j - 1]]: set to j - 1 when the entry is set,
  // and to the sorted permutation by SortByTitle.
  std::array<std::uint16_t, kCapacity> order_{};
  // Scratch of the sort.
  std::array<SortItem, kCapacity> items_{};
  std::array<SortItem, kCapacity> spareItems_{};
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
void FillTitleIndex(TitleIndex& index, RecordFile& file, std::int32_t count);

// FillTitleIndex, then OrderTitles.
void SortTitles(TitleIndex& index, RecordFile& file, std::int32_t count);

}  // namespace quav
