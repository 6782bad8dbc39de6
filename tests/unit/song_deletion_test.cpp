// Which records a delete keeps and how it renumbers them.

#include "usecases/song_deletion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quav {
namespace {

constexpr std::size_t kMarkerOffset = 200;  // inside Title: tells records apart

struct Kept {
  int from;  // old position
  std::int16_t number;
  friend bool operator==(const Kept&, const Kept&) = default;
};

void PrintTo(const Kept& kept, std::ostream* out) {
  *out << "{from " << kept.from << ", number " << kept.number << "}";
}

struct DeletionCase {
  const char* name;
  std::vector<std::int16_t> stored;  // stored numbers, position 0 the header
  std::int32_t chosen;
  std::vector<Kept> kept;
};
void PrintTo(const DeletionCase& test, std::ostream* out) { *out << test.name; }

class SongDeletionTest : public ::testing::TestWithParam<DeletionCase> {};

TEST_P(SongDeletionTest, KeepsHeaderDropsChosenSongAndRenumbersByPosition) {
  const DeletionCase& test = GetParam();
  SongDeletion deletion(test.chosen);
  std::vector<Kept> kept;
  for (std::size_t position = 0; position < test.stored.size(); ++position) {
    RecordBytes record;
    for (std::size_t i = 0; i < record.size(); ++i) {
      record[i] = static_cast<std::uint8_t>(i * 7 + position);
    }
    record[kMarkerOffset] = static_cast<std::uint8_t>(position);
    SetStoredNumber(record, test.stored[position]);
    const RecordBytes before = record;
    if (!deletion.Take(record)) continue;
    // Only the number may change, and never the header's.
    for (std::size_t i = 0; i < kNumberOffset; ++i) ASSERT_EQ(record[i], before[i]) << i;
    if (position == 0) {
      EXPECT_EQ(record, before);
    }
    kept.push_back({record[kMarkerOffset], StoredNumber(record)});
  }
  EXPECT_EQ(kept, test.kept);
  EXPECT_EQ(deletion.Dropped(), kept.size() + 1 == test.stored.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SongDeletionTest,
    ::testing::Values(
        DeletionCase{
            "ThreeOfFive", {0, 1, 2, 3, 4, 5}, 3, {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 4}}},
        DeletionCase{"LastOfFive", {0, 1, 2, 3, 4, 5}, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        DeletionCase{"OnlySong", {0, 1}, 1, {{0, 0}}}, DeletionCase{"HeaderOnly", {0}, 1, {{0, 0}}},
        DeletionCase{"EmptyFile", {}, 1, {}},
        DeletionCase{"NoSuchSongRenumbersOutOfOrder",
                     {0, 5, 3, 1, 4, 2},
                     9,
                     {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
        DeletionCase{"MatchesStoredNumberNotPosition",
                     {0, 5, 3, 1, 4, 2},
                     3,
                     {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {5, 4}}},
        DeletionCase{"MatchInLastRecordOutOfOrder", {0, 2, 3, 1}, 1, {{0, 0}, {1, 1}, {2, 2}}},
        DeletionCase{"OnlyFirstOfDuplicates", {0, 1, 3, 3, 4}, 3, {{0, 0}, {1, 1}, {3, 2}, {4, 3}}},
        // The header is recognised by position: a zero mark with d = 0, a
        // foreign mark, and a mark equal to the chosen number all leave it be.
        DeletionCase{"ZeroNeverMatchesZeroMarkHeader", {0, 0, 2}, 0, {{0, 0}, {1, 1}, {2, 2}}},
        DeletionCase{"ForeignMarkKept", {77, 1, 2}, 2, {{0, 77}, {1, 1}}},
        DeletionCase{"MarkEqualToChosenKept", {3, 1, 2, 3}, 3, {{0, 3}, {1, 1}, {2, 2}}},
        // Outside 1..32767 nothing matches: no low-16-bit wrap, no negatives.
        DeletionCase{"LowBitsOfLargeValueMatchNothing",
                     {0, 1, 2, 3},
                     65539,
                     {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        DeletionCase{"NegativeMatchesNothing", {0, -1, 2}, -1, {{0, 0}, {1, 1}, {2, 2}}},
        DeletionCase{"LargestNumberMatches", {0, 1, 32767}, 32767, {{0, 0}, {1, 1}}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quav
