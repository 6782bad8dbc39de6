#include "quavedit/title_index.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "quavedit/operations.h"

namespace quav {

void TitleIndex::SetFromRecord(std::int32_t entry,
                               std::span<const std::uint8_t, kSongRecordSize> record,
                               std::int32_t position) {
  const StoredSongFields fields(record);
  order_[Index(entry)] = static_cast<std::uint16_t>(Index(entry));
  Entry& to = entries_[Index(entry)];
  to.position = position;
  to.number = fields.Number();
  to.level = fields.Level();
  // The whole field: a fixed-size copy is cheaper than one cut to the length.
  std::memcpy(to.title.Chars().data(), fields.TitleField(), kTitleCapacity);
  to.title.SetStoredLength(static_cast<std::uint8_t>(fields.Title().size()));
}

void TitleIndex::Swap(std::int32_t i, std::int32_t j) { std::swap(At(i), At(j)); }

namespace {

using SortItem = TitleIndex::SortItem;
constexpr unsigned kSlotBits = 16;
// Title bytes in a sort item: eight in `high`, six in `low` above the slot.
constexpr std::size_t kKeyBytes = 14;
static_assert(TitleIndex::kCapacity <= (1 << kSlotBits));

// The first fourteen bytes of the title, bytes past its length as 0, big end
// first, then the slot: items order like (leading bytes, slot).
SortItem SortItemOf(const TitleIndex::Title& title, std::size_t slot) {
  std::array<std::uint8_t, kKeyBytes> bytes{};
  std::copy_n(title.Chars().begin(), std::min(title.Length(), kKeyBytes), bytes.begin());
  SortItem item{0, 0};
  for (std::size_t k = 0; k < 8; ++k) item.high = (item.high << 8) | bytes[k];
  for (std::size_t k = 8; k < kKeyBytes; ++k) item.low = (item.low << 8) | bytes[k];
  item.low = (item.low << kSlotBits) | slot;
  return item;
}

std::size_t SlotOf(const SortItem& item) { return item.low & ((1u << kSlotBits) - 1); }

// Key byte `digit`, counted from the least significant (the 14th title byte).
std::size_t DigitOf(const SortItem& item, std::size_t digit) {
  if (digit < kKeyBytes - 8) return (item.low >> (kSlotBits + 8 * digit)) & 0xFF;
  return (item.high >> (8 * (digit - (kKeyBytes - 8)))) & 0xFF;
}

bool SameKey(const SortItem& a, const SortItem& b) {
  return a.high == b.high && a.low >> kSlotBits == b.low >> kSlotBits;
}

}  // namespace

bool TitleIndex::Before(const SortItem& a, const SortItem& b) const {
  const Entry& first = entries_[SlotOf(a)];
  const Entry& second = entries_[SlotOf(b)];
  const auto order = CompareTitles(first.title, second.title);
  if (order != 0) return order < 0;
  return first.position < second.position;
}

void TitleIndex::SortByTitle(std::int32_t count) {
  const auto n = static_cast<std::size_t>(count);
  for (std::size_t k = 0; k < n; ++k) items_[k] = SortItemOf(entries_[order_[k]].title, order_[k]);

  // A least significant digit first radix sort on the key bytes, one byte a
  // pass: linear in the count, with no comparison to mispredict. Passes
  // where every item has the same byte are skipped.
  std::array<std::array<std::uint32_t, 256>, kKeyBytes> counts{};
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t digit = 0; digit < kKeyBytes; ++digit)
      ++counts[digit][DigitOf(items_[k], digit)];
  }
  SortItem* from = items_.data();
  SortItem* to = spareItems_.data();
  for (std::size_t digit = 0; digit < kKeyBytes && n > 0; ++digit) {
    std::array<std::uint32_t, 256>& starts = counts[digit];
    if (starts[DigitOf(from[0], digit)] == n) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& start : starts) sum += std::exchange(start, sum);
    for (std::size_t k = 0; k < n; ++k) to[starts[DigitOf(from[k], digit)]++] = from[k];
    std::swap(from, to);
  }

  // Items with equal leading bytes (mostly equal titles) are in slot order;
  // each such run is put in order by whole title, equal titles by position.
  for (std::size_t start = 0; start < n;) {
    std::size_t end = start + 1;
    while (end < n && SameKey(from[end], from[start])) ++end;
    if (end - start > 1) {
      std::sort(from + start, from + end,
                [this](const SortItem& a, const SortItem& b) { return Before(a, b); });
    }
    start = end;
  }
  // The listing follows the permutation; the entries themselves stay put, as
  // moving them costs more than reading them out of order.
  for (std::size_t k = 0; k < n; ++k) order_[k] = static_cast<std::uint16_t>(SlotOf(from[k]));
}

std::strong_ordering CompareTitles(const TitleIndex::Title& a, const TitleIndex::Title& b) {
  // memcmp compares as unsigned bytes; on a common prefix the shorter is smaller.
  const std::size_t common = std::min(a.Length(), b.Length());
  const int bytes = common == 0 ? 0 : std::memcmp(a.Chars().data(), b.Chars().data(), common);
  if (bytes != 0) return bytes < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.Length() <=> b.Length();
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
