// Several instances of the real program in one directory at the same moment:
// instances adding songs together, and one deleting while others add. No song
// is lost or doubled, the header stays as it was, and song k stands at
// position k. Without the directory lock two adds count the same records and
// one overwrites the other, and an add that lands while a delete copies the
// file is dropped by the delete's rename.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/generator/song_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

constexpr std::int32_t kMark = 4242;
// Large enough that each add's count takes a while to read.
constexpr std::int32_t kSongs = 2000;

std::string AddKeys(const std::string& title) {
  return "12clue\rsecond\r" + title + "\rlyrics\rmore\rA";
}

std::string Title(int instance, int song) {
  return "Instance " + std::to_string(instance) + " song " + std::to_string(song);
}

// Starts the instances, lets each reach its menu, then hands every one its
// whole script at once and waits for all of them to end.
void RunTogether(const TempDir& dir, const std::vector<std::string>& scripts) {
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    children.push_back(
        std::make_unique<ChildProcess>(dir.Path(), std::vector<std::string>{"QUAV.CFG"}));
  }
  for (auto& child : children) ASSERT_TRUE(child->WaitFor("4. Exit Program.", 10s));
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    children[i]->Send(scripts[i]);
    children[i]->CloseInput();
  }
  for (auto& child : children) EXPECT_EQ(child->Wait(60s), 0) << child->Output();
}

std::size_t Records(const std::string& file) { return file.size() / kSongRecordSize; }

void ExpectNumberedByPosition(const std::string& file) {
  ASSERT_EQ(file.size() % kSongRecordSize, 0u);
  for (std::size_t k = 1; k < Records(file); ++k) {
    ASSERT_EQ(RecordAt(file, k).Number, static_cast<std::int16_t>(k)) << "position " << k;
  }
}

// The titles of records from..end, in file order.
std::vector<std::string> TitlesFrom(const std::string& file, std::size_t from) {
  std::vector<std::string> titles;
  for (std::size_t k = from; k < Records(file); ++k)
    titles.push_back(PlainTitle(RecordAt(file, k)));
  return titles;
}

// Each instance's songs are all there, once, and in the order it added them.
void ExpectAllAdded(std::vector<std::string> appended, int instances, int songsEach) {
  std::vector<std::string> expected;
  for (int i = 1; i <= instances; ++i) {
    std::vector<std::string> own;
    for (const std::string& title : appended) {
      if (title.rfind("Instance " + std::to_string(i) + " ", 0) == 0) own.push_back(title);
    }
    std::vector<std::string> inOrder;
    for (int s = 1; s <= songsEach; ++s) inOrder.push_back(Title(i, s));
    EXPECT_EQ(own, inOrder) << "instance " << i;
    expected.insert(expected.end(), inOrder.begin(), inOrder.end());
  }
  std::sort(appended.begin(), appended.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(appended, expected);
}

// Into a file of kSongs songs, and into no file at all, which the first of
// them creates.
class ConcurrentAddTest : public ::testing::TestWithParam<bool> {};

TEST_P(ConcurrentAddTest, InstancesAddingAtOnceLoseNoSong) {
  constexpr int kInstances = 8;
  constexpr int kSongsEach = 3;
  const bool fileThere = GetParam();
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  // Without a file, what the first add creates: the header alone.
  const std::string before = GenerateSongFile(fileThere ? kSongs : 0, kMark, 3);
  if (fileThere) WriteFileBytes(dir / "SONGS.DAT", before);

  std::vector<std::string> scripts;
  for (int i = 1; i <= kInstances; ++i) {
    std::string script;
    for (int s = 1; s <= kSongsEach; ++s) script += AddKeys(Title(i, s));
    scripts.push_back(script);
  }
  RunTogether(dir, scripts);

  const std::string after = ReadFileBytes(dir / "SONGS.DAT");
  ASSERT_EQ(Records(after), Records(before) + kInstances * kSongsEach);
  EXPECT_EQ(after.substr(0, before.size()), before);  // adds only append
  ExpectNumberedByPosition(after);
  ExpectAllAdded(TitlesFrom(after, Records(before)), kInstances, kSongsEach);
}

INSTANTIATE_TEST_SUITE_P(File, ConcurrentAddTest, ::testing::Values(true, false),
                         [](const auto& instance) { return instance.param ? "There" : "Missing"; });

TEST(ConcurrentInstancesTest, ADeleteWhileOthersAddLosesNoSong) {
  constexpr int kAdders = 5;
  constexpr int kSongsEach = 3;
  constexpr int kDeletes = 3;
  TempDir dir;
  WriteConfig(dir.Path(), kMark);
  const std::string before = GenerateSongFile(kSongs, kMark, 4);
  WriteFileBytes(dir / "SONGS.DAT", before);

  // The deleter takes song 1 each time: adds only append, so that is always
  // one of the songs that were there before.
  std::vector<std::string> scripts;
  std::string deletes;
  for (int d = 0; d < kDeletes; ++d) deletes += "31\rY";
  scripts.push_back(deletes);
  for (int i = 1; i <= kAdders; ++i) {
    std::string script;
    for (int s = 1; s <= kSongsEach; ++s) script += AddKeys(Title(i, s));
    scripts.push_back(script);
  }
  RunTogether(dir, scripts);

  const std::string after = ReadFileBytes(dir / "SONGS.DAT");
  const std::size_t kept = Records(before) - kDeletes;  // header and the songs left of the old ones
  ASSERT_EQ(Records(after), kept + kAdders * kSongsEach);
  EXPECT_EQ(after.substr(0, kSongRecordSize), before.substr(0, kSongRecordSize));
  ExpectNumberedByPosition(after);
  // The old songs after the first kDeletes, unchanged but for their numbers.
  for (std::size_t k = 1; k < kept; ++k) {
    SongRecord expected = RecordAt(before, k + kDeletes);
    expected.Number = static_cast<std::int16_t>(k);
    ASSERT_EQ(RecordAt(after, k), expected) << "position " << k;
  }
  ExpectAllAdded(TitlesFrom(after, kept), kAdders, kSongsEach);
}

}  // namespace
}  // namespace quav::test
