// The title index: the exchange procedure's exact order up to 500 entries, a
// stable sort beyond, and SwapEntries.

#include "quavedit/title_index.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quav {
namespace {

struct Entry {
  std::int16_t number;
  std::string title;  // stored bytes
  std::int32_t position;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// Byte-string "greater", written out here so the test does not lean on the
// code's own comparison.
bool Greater(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t k = 0; k < common; ++k) {
    const auto x = static_cast<unsigned char>(a[k]);
    const auto y = static_cast<unsigned char>(b[k]);
    if (x != y) return x > y;
  }
  return a.size() > b.size();
}

// The exchange procedure, run on plain vectors.
std::vector<Entry> ExchangeSorted(std::vector<Entry> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      if (Greater(entries[i].title, entries[j].title)) std::swap(entries[i], entries[j]);
    }
  }
  return entries;
}

std::vector<Entry> StableSorted(std::vector<Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return Greater(b.title, a.title); });
  return entries;
}

char LevelOf(const Entry& entry) { return static_cast<char>('0' + (entry.number & 0x7)); }

void Fill(TitleIndex& index, const std::vector<Entry>& entries) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    // The record's bytes as stored: the title as it is, not scrambled again.
    RecordBytes record{};
    const std::string& title = entries[k].title;
    const std::size_t length = std::min(title.size(), kTitleCapacity);
    record[kTitleOffset] = static_cast<std::uint8_t>(length);
    std::copy_n(title.begin(), length, record.begin() + kTitleOffset + 1);
    // The level follows the entry: it is the number's last digit here.
    SetStoredLevel(record, LevelOf(entries[k]));
    SetStoredNumber(record, entries[k].number);
    index.SetFromRecord(static_cast<std::int32_t>(k + 1), record, entries[k].position);
  }
}

std::vector<Entry> Read(const TitleIndex& index, std::size_t count) {
  std::vector<Entry> entries;
  for (std::size_t k = 1; k <= count; ++k) {
    const auto entry = static_cast<std::int32_t>(k);
    const Entry read{index.Number(entry), std::string(index.TitleOf(entry).View()),
                     index.Position(entry)};
    EXPECT_EQ(index.Level(entry), LevelOf(read)) << "entry " << k;
    entries.push_back(read);
  }
  return entries;
}

// A header and `songs` titles drawn from a few byte strings, so equal titles
// and prefixes are common; bytes above 0x7F are included.
std::vector<Entry> RandomEntries(std::size_t songs, unsigned seed) {
  // A zero byte after "A" must still sort after "A" alone; some differ only
  // after their 8th or 16th byte.
  const std::vector<std::string> pool = {"",
                                         "A",
                                         "AB",
                                         "ABC",
                                         "a",
                                         "B",
                                         "\x80",
                                         "\xff",
                                         "A\xff",
                                         "Ab",
                                         "\x01",
                                         "z",
                                         std::string("A\0", 2),
                                         "ABCDEFGH",
                                         "ABCDEFGHIK",
                                         "ABCDEFGHIJ",
                                         "ABCDEFGHIJKLMNOPQ",
                                         "ABCDEFGHIJKLMNOPQR"};
  std::mt19937 random(seed);
  std::vector<Entry> entries = {{0x5678, "", 0}};
  for (std::size_t k = 1; k <= songs; ++k) {
    entries.push_back(
        {static_cast<std::int16_t>(k), pool[random() % pool.size()], static_cast<std::int32_t>(k)});
  }
  return entries;
}

std::unique_ptr<TitleIndex> NewIndex() { return std::make_unique<TitleIndex>(); }

TEST(TitleIndexTest, UpTo500EntriesTheOrderIsTheExchangeProcedures) {
  for (const std::size_t songs : {0u, 1u, 2u, 3u, 17u, 120u, 499u}) {
    const auto entries = RandomEntries(songs, static_cast<unsigned>(songs) + 7);
    auto index = NewIndex();
    Fill(*index, entries);
    OrderTitles(*index, static_cast<std::int32_t>(entries.size()));
    EXPECT_EQ(Read(*index, entries.size()), ExchangeSorted(entries)) << songs << " songs";
  }
}

TEST(TitleIndexTest, At500TiesComeAsTheExchangeLeavesThemNotInFileOrder) {
  const auto entries = RandomEntries(499, 11);  // 500 entries with the header
  ASSERT_NE(ExchangeSorted(entries), StableSorted(entries)) << "the case must tell them apart";
  auto index = NewIndex();
  Fill(*index, entries);
  OrderTitles(*index, 500);
  EXPECT_EQ(Read(*index, entries.size()), ExchangeSorted(entries));
}

TEST(TitleIndexTest, SecondFirstThirdBecomesTwoOneThree) {
  const std::vector<Entry> entries = {{7, "", 0}, {1, "B", 1}, {2, "A", 2}, {3, "C", 3}};
  auto index = NewIndex();
  Fill(*index, entries);
  OrderTitles(*index, 4);
  EXPECT_EQ(Read(*index, 4), (std::vector<Entry>{entries[0], entries[2], entries[1], entries[3]}));
}

TEST(TitleIndexTest, AnEmptySongTitleStaysBehindTheHeaderAndBeforeTheRest) {
  const std::vector<Entry> entries = {{9, "", 0}, {1, "\x01", 1}, {2, "", 2}, {3, "", 3}};
  auto index = NewIndex();
  Fill(*index, entries);
  OrderTitles(*index, 4);
  const auto sorted = Read(*index, 4);
  EXPECT_EQ(sorted[0], entries[0]);
  EXPECT_EQ(sorted, ExchangeSorted(entries));
  EXPECT_EQ(sorted[3].number, 1);
}

TEST(TitleIndexTest, BeyondFiveHundredTheSortIsStableByStoredTitle) {
  for (const std::size_t songs : {500u, 600u, 4097u}) {
    const auto entries = RandomEntries(songs, static_cast<unsigned>(songs));
    auto index = NewIndex();
    Fill(*index, entries);
    OrderTitles(*index, static_cast<std::int32_t>(entries.size()));
    EXPECT_EQ(Read(*index, entries.size()), StableSorted(entries)) << songs << " songs";
  }
}

TEST(TitleIndexTest, AFullIndexSortsStablyAndQuickly) {
  const std::size_t records = TitleIndex::kCapacity;
  // Long titles that differ only at the end, falling, with every value seven
  // times or so: the exchange procedure would make half a billion comparisons
  // of 70 bytes each here, seconds of work.
  const std::string prefix(68, 'Q');
  std::vector<Entry> entries = {{1, "", 0}};
  for (std::size_t k = 1; k < records; ++k) {
    entries.push_back({static_cast<std::int16_t>(k), prefix + std::to_string((records - k) % 5000),
                       static_cast<std::int32_t>(k)});
  }
  auto index = NewIndex();
  Fill(*index, entries);
  const auto start = std::chrono::steady_clock::now();
  OrderTitles(*index, static_cast<std::int32_t>(records));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(Read(*index, records), StableSorted(entries));
  EXPECT_LT(elapsed, std::chrono::seconds(2));
}

// By stored title, equal titles by position, whatever order they were set in.
std::vector<Entry> SortedByTitleAndPosition(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (Greater(b.title, a.title)) return true;
    if (Greater(a.title, b.title)) return false;
    return a.position < b.position;
  });
  return entries;
}

// Titles built from a few long pieces, so most share 10 to 40 leading bytes
// and many are equal; lengths fall on both sides of 16 and zero bytes and
// bytes above 0x7F occur right where titles start to differ.
std::vector<Entry> LongPrefixEntries(std::size_t songs, unsigned seed, bool shufflePositions) {
  const std::vector<std::string> pieces = {"Love Me ", "Love Me T",
                                           "Tender",   std::string("\0", 1),
                                           "\xff",     std::string("\x80") + "a",
                                           "Night",    "Nigh",
                                           "",         "Q"};
  std::mt19937 random(seed);
  std::vector<std::int32_t> positions(songs + 1);
  for (std::size_t k = 0; k <= songs; ++k) positions[k] = static_cast<std::int32_t>(k);
  if (shufflePositions) std::shuffle(positions.begin() + 1, positions.end(), random);
  std::vector<Entry> entries = {{0x1234, "", 0}};
  std::vector<std::string> made;
  for (std::size_t k = 1; k <= songs; ++k) {
    std::string title;
    if (!made.empty() && random() % 4 == 0) {
      title = made[random() % made.size()];
    } else {
      const std::size_t count = 1 + random() % 6;
      for (std::size_t piece = 0; piece < count && title.size() < 70; ++piece) {
        title += pieces[random() % pieces.size()];
      }
      title.resize(std::min<std::size_t>(title.size(), 75));
      made.push_back(title);
    }
    entries.push_back({static_cast<std::int16_t>(k), title, positions[k]});
  }
  return entries;
}

TEST(TitleIndexTest, LongSharedPrefixesAndDuplicatesSortByTitleThenPosition) {
  for (const bool shuffled : {false, true}) {
    for (const std::size_t songs : {501u, 3000u, 32767u}) {
      const auto seed = static_cast<unsigned>(songs) + (shuffled ? 1u : 0u);
      const auto entries = LongPrefixEntries(songs, seed, shuffled);
      auto index = NewIndex();
      Fill(*index, entries);
      OrderTitles(*index, static_cast<std::int32_t>(entries.size()));
      EXPECT_EQ(Read(*index, entries.size()), SortedByTitleAndPosition(entries))
          << songs << " songs, positions shuffled: " << shuffled;
    }
  }
}

TEST(TitleIndexTest, AFullIndexOfOneTitleSortsByPositionQuickly) {
  const std::size_t records = TitleIndex::kCapacity;
  for (const std::size_t length : {5u, 16u, 75u}) {
    // Positions falling: every entry has to move.
    std::vector<Entry> entries = {{1, "", 0}};
    for (std::size_t k = 1; k < records; ++k) {
      entries.push_back({static_cast<std::int16_t>(k), std::string(length, 'M'),
                         static_cast<std::int32_t>(records - k)});
    }
    auto index = NewIndex();
    Fill(*index, entries);
    const auto start = std::chrono::steady_clock::now();
    OrderTitles(*index, static_cast<std::int32_t>(records));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Read(*index, records), SortedByTitleAndPosition(entries)) << length << " bytes";
    EXPECT_LT(elapsed, std::chrono::seconds(1)) << length << " bytes";
  }
}

TEST(TitleIndexTest, ASortAfterSwapsOrdersTheSwappedEntries) {
  auto entries = LongPrefixEntries(700, 5, false);
  auto index = NewIndex();
  Fill(*index, entries);
  for (const auto& [i, j] : {std::pair{2, 600}, std::pair{3, 4}, std::pair{701, 10}}) {
    SwapEntries(*index, i, j);
    std::swap(entries[static_cast<std::size_t>(i - 1)], entries[static_cast<std::size_t>(j - 1)]);
  }
  OrderTitles(*index, static_cast<std::int32_t>(entries.size()));
  EXPECT_EQ(Read(*index, entries.size()), SortedByTitleAndPosition(entries));
}

TEST(TitleIndexTest, SwapEntriesExchangesEntriesWhole) {
  const std::vector<Entry> entries = {{0, "", 0}, {5, "long title", 3}, {-2, "x", 9}};
  auto index = NewIndex();
  Fill(*index, entries);
  SwapEntries(*index, 2, 3);
  EXPECT_EQ(Read(*index, 3), (std::vector<Entry>{entries[0], entries[2], entries[1]}));
  // The longer title came back whole after sitting where a short one was.
  SwapEntries(*index, 3, 2);
  EXPECT_EQ(Read(*index, 3), entries);
}

}  // namespace
}  // namespace quav
