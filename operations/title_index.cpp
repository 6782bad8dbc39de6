#include "operations/title_index.h"

#include <algorithm>
#include <span>
#include <utility>

#include "operations/operations.h"

namespace quav {

void TitleIndex::Set(std::int32_t entry, std::int16_t number, char level, const Title& title,
                     std::int32_t position) {
  numbers_[Slot(entry)] = number;
  levels_[Slot(entry)] = level;
  titles_[Slot(entry)] = title;
  positions_[Slot(entry)] = position;
}

void TitleIndex::Swap(std::int32_t i, std::int32_t j) {
  std::swap(numbers_[Slot(i)], numbers_[Slot(j)]);
  std::swap(levels_[Slot(i)], levels_[Slot(j)]);
  std::swap(titles_[Slot(i)], titles_[Slot(j)]);
  std::swap(positions_[Slot(i)], positions_[Slot(j)]);
}

namespace {

// Eight bytes of the title from `from` on as one number that orders like
// them; bytes past the length count as 0.
std::uint64_t KeyBytes(const TitleIndex::Title& title, std::size_t from) {
  std::uint64_t key = 0;
  for (std::size_t k = from; k < from + sizeof key; ++k) {
    key <<= 8;
    if (k < title.Length()) key |= title.Chars()[k];
  }
  return key;
}

}  // namespace

bool TitleIndex::Before(const SortItem& a, const SortItem& b) const {
  if (a.key[0] != b.key[0]) return a.key[0] < b.key[0];
  if (a.key[1] != b.key[1]) return a.key[1] < b.key[1];
  // Equal leading bytes, or a short title against one with zero bytes.
  const auto order = CompareTitles(titles_[static_cast<std::size_t>(a.slot)],
                                   titles_[static_cast<std::size_t>(b.slot)]);
  if (order != 0) return order < 0;
  return positions_[static_cast<std::size_t>(a.slot)] <
         positions_[static_cast<std::size_t>(b.slot)];
}

void TitleIndex::SortByTitle(std::int32_t count) {
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t slot = 0; slot < n; ++slot) {
    items_[slot] = {{KeyBytes(titles_[slot], 0), KeyBytes(titles_[slot], 8)},
                    static_cast<std::int32_t>(slot)};
  }
  // Positions differ, so the order is total: equal titles come in file order
  // whatever the sort, and an in-place one needs no buffer.
  std::sort(items_.begin(), items_.begin() + count,
            [this](const SortItem& a, const SortItem& b) { return Before(a, b); });

  // Moves the entries into the sorted order in place, one permutation cycle at
  // a time: slot k is to receive the entry now in slot items_[k].slot.
  for (std::size_t start = 0; start < n; ++start) {
    std::size_t slot = start;
    for (;;) {
      const auto from = static_cast<std::size_t>(items_[slot].slot);
      items_[slot].slot = static_cast<std::int32_t>(slot);  // placed
      if (from == start) break;
      Swap(static_cast<std::int32_t>(slot + 1), static_cast<std::int32_t>(from + 1));
      slot = from;
    }
  }
}

std::strong_ordering CompareTitles(const TitleIndex::Title& a, const TitleIndex::Title& b) {
  const auto aBytes = std::span(a.Chars()).first(a.Length());
  const auto bBytes = std::span(b.Chars()).first(b.Length());
  return std::lexicographical_compare_three_way(aBytes.begin(), aBytes.end(), bBytes.begin(),
                                                bBytes.end());
}

bool TitleGreater(const TitleIndex::Title& a, const TitleIndex::Title& b) {
  return CompareTitles(a, b) > 0;
}

void SwapEntries(TitleIndex& index, std::int32_t i, std::int32_t j) { index.Swap(i, j); }

void OrderTitles(TitleIndex& index, std::int32_t count) {
  if (count > TitleIndex::kExchangeSortLimit) {
    index.SortByTitle(count);
    return;
  }
  // The plain exchange procedure: its order of equal titles is the one kept.
  for (std::int32_t i = 1; i <= count; ++i) {
    for (std::int32_t j = i + 1; j <= count; ++j) {
      if (TitleGreater(index.TitleOf(i), index.TitleOf(j))) SwapEntries(index, i, j);
    }
  }
}

TitleIndex& ProgramTitleIndex() {
  static TitleIndex index;
  return index;
}

}  // namespace quav
