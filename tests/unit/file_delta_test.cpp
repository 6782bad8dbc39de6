// The deltas the history keeps: for many edits of a song file (songs
// changed, inserted, deleted, moved, renumbered, a partial record added or
// dropped), the delta from the file after makes the file before byte for
// byte, a one-song edit stays about one record, and chained deltas make a
// version two edits back.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "songfile/file_delta.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_file_scan.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

struct Version {
  std::vector<RecordBytes> records;
  std::vector<std::uint8_t> tail;
};

Version FromBytes(const std::string& bytes) {
  Version version;
  const std::size_t whole = bytes.size() / kSongRecordSize;
  version.records.resize(whole);
  for (std::size_t k = 0; k < whole; ++k) {
    std::copy_n(bytes.begin() + static_cast<long>(k * kSongRecordSize), kSongRecordSize,
                version.records[k].begin());
  }
  version.tail.assign(bytes.begin() + static_cast<long>(whole * kSongRecordSize), bytes.end());
  return version;
}

FileScan ScanOf(const Version& version) {
  FileScan scan;
  scan.exists = true;
  for (const RecordBytes& record : version.records) scan.Add(record);
  scan.tail = version.tail;
  return scan;
}

// The delta making `target` from `source`, filled from the target.
FileDelta DeltaOf(const Version& source, const Version& target) {
  FileDelta delta = PlanDelta(ScanOf(source), ScanOf(target));
  FillLiterals(delta, [&](std::uint32_t k, RecordBytes& out) { out = target.records.at(k); });
  return delta;
}

Version Apply(const Version& base, std::vector<const FileDelta*> steps) {
  const DeltaChain chain([&](std::uint32_t k, RecordBytes& out) { out = base.records.at(k); },
                         steps);
  Version made;
  made.records.resize(steps.back()->records);
  for (std::uint32_t k = 0; k < steps.back()->records; ++k) chain.Read(k, made.records[k]);
  made.tail = steps.back()->tail;
  return made;
}

void Renumber(Version& version) {
  for (std::size_t k = 1; k < version.records.size(); ++k) {
    NumberByPosition(version.records[k], static_cast<std::int64_t>(k));
  }
}

// "PREFIX N", built in steps (a one-expression concatenation trips a
// false warning of GCC 12 at -O2).
std::string Named(const char* prefix, unsigned number) {
  std::string name(prefix);
  name += std::to_string(number);
  return name;
}

Version Songs(int count) {
  std::vector<SongFixture> songs;
  for (int i = 1; i <= count; ++i) {
    songs.push_back({.level = '2', .title = Named("Song ", static_cast<unsigned>(i))});
  }
  return FromBytes(MakeSongFile(77, songs));
}

RecordBytes NewSong(const std::string& title) {
  return FromBytes(MakeSongFile(77, {{.level = '4', .title = title}})).records[1];
}

struct EditCase {
  const char* name;
  void (*edit)(Version&);
  std::size_t mostLiterals;
};
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class FileDeltaTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(FileDeltaTest, MakesTheFileBeforeByteForByteInAboutTheBytesThatDiffer) {
  const Version before = Songs(300);
  Version after = before;
  GetParam().edit(after);
  const FileDelta back = DeltaOf(after, before);
  const Version made = Apply(after, {&back});
  EXPECT_TRUE(made.records == before.records);
  EXPECT_EQ(made.tail, before.tail);
  EXPECT_LE(back.LiteralCount(), GetParam().mostLiterals);
  EXPECT_EQ(ScanOf(made).State(), ScanOf(before).State());
  // And forward again.
  const FileDelta forward = DeltaOf(before, after);
  const Version again = Apply(before, {&forward});
  EXPECT_TRUE(again.records == after.records);
  EXPECT_EQ(again.tail, after.tail);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FileDeltaTest,
    ::testing::Values(
        EditCase{"ReplaceOne", [](Version& v) { v.records[120] = NewSong("Other"); }, 1},
        EditCase{"DeleteOneRenumbering",
                 [](Version& v) {
                   v.records.erase(v.records.begin() + 5);
                   Renumber(v);
                 },
                 1},
        EditCase{"InsertOneRenumbering",
                 [](Version& v) {
                   v.records.insert(v.records.begin() + 40, NewSong("Inserted"));
                   Renumber(v);
                 },
                 1},
        EditCase{"MoveFirstToLast",
                 [](Version& v) {
                   std::rotate(v.records.begin() + 1, v.records.begin() + 2, v.records.end());
                   Renumber(v);
                 },
                 0},
        EditCase{"AppendOverAPartialRecord",
                 [](Version& v) { v.records.push_back(NewSong("Appended")); }, 1},
        EditCase{"NumbersScrambled",
                 [](Version& v) {
                   for (std::size_t k = 1; k < v.records.size(); ++k) {
                     NumberByPosition(v.records[k], static_cast<std::int64_t>((k * 7) % 301));
                   }
                 },
                 0},
        EditCase{"DuplicateSongs",
                 [](Version& v) {
                   for (std::size_t k = 10; k < 20; ++k) v.records[k] = v.records[3];
                 },
                 10},  // the ten songs written over are nowhere in the file after
        EditCase{"PartialRecordGone", [](Version& v) { v.tail.assign(37, 'x'); }, 0},
        EditCase{"EmptiedToTheHeader", [](Version& v) { v.records.resize(1); }, 300}),
    [](const ::testing::TestParamInfo<EditCase>& param) { return param.param.name; });

// Random edits, chained: the version three edits back is made from the
// newest through three deltas.
TEST(FileDeltaChainTest, RandomEditsWalkBackThroughEveryDelta) {
  std::mt19937 random(20270102);
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<Version> versions{Songs(50)};
    std::vector<FileDelta> backs;
    for (int step = 0; step < 3; ++step) {
      Version next = versions.back();
      const auto size = static_cast<int>(next.records.size());
      switch (random() % 4) {
        case 0:
          next.records.erase(next.records.begin() + 1 +
                             static_cast<int>(random() % static_cast<unsigned>(size - 1)));
          break;
        case 1:
          next.records.insert(next.records.begin() + 1 +
                                  static_cast<int>(random() % static_cast<unsigned>(size - 1)),
                              NewSong(Named("R", static_cast<unsigned>(random() % 1000))));
          break;
        case 2: next.records[1 + random() % static_cast<unsigned>(size - 1)] = NewSong("E"); break;
        default:
          std::rotate(next.records.begin() + 1, next.records.begin() + 2,
                      next.records.begin() + 1 +
                          static_cast<int>(random() % static_cast<unsigned>(size - 1)) + 1);
      }
      if (random() % 2) Renumber(next);
      if (random() % 3 == 0) next.tail.assign(random() % 400, static_cast<std::uint8_t>(random()));
      backs.push_back(DeltaOf(next, versions.back()));
      versions.push_back(next);
    }
    const Version made = Apply(versions.back(), {&backs[2], &backs[1], &backs[0]});
    EXPECT_TRUE(made.records == versions.front().records) << "trial " << trial;
    EXPECT_EQ(made.tail, versions.front().tail) << "trial " << trial;
  }
}

// The chain step the check of every file in a history is made of is taken
// without laying its bytes down; it must stay the tag of those bytes, or no
// history written before would be known again.
TEST(FileCheckTest, TheChainStepIsTheTagOfItsEighteenBytes) {
  struct Step {
    std::uint64_t first, second;
    std::uint16_t last;
  };
  std::mt19937_64 random(7);
  std::vector<Step> steps = {{0, 0, 0}, {~0ull, ~0ull, 0xffff}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int i = 0; i < 100; ++i) {
    steps.push_back({random(), random(), static_cast<std::uint16_t>(random())});
  }
  for (const Step& step : steps) {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(step.first >> (8 * i)));
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(step.second >> (8 * i)));
    bytes.push_back(static_cast<std::uint8_t>(step.last));
    bytes.push_back(static_cast<std::uint8_t>(step.last >> 8));
    EXPECT_EQ(TagOfWords(step.first, step.second, step.last), TagOfBytes(bytes))
        << step.first << " " << step.second << " " << step.last;
  }
}

}  // namespace
}  // namespace quav::test
