// Song-level reads and changes of SONGS.DAT in-process, on real files in a
// fresh directory: what each change leaves, what it refuses and why, and that
// a refusal or a failure leaves the file as it was.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quavedit/operations.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/raised.h"
#include "tests/support/scripted_console.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_inserting.h"
#include "usecases/song_changes.h"

namespace quav::test {
namespace {

// The number stored in the header record of the files made here, and the one an insert is given
// when it may create a missing file.
constexpr std::int32_t kMark = 1234;
// These are labels and not paths: the tests find the file itself as SONGS.DAT in the current
// directory, whatever is written here.
const StoreLocations kLocations{"edit, SONGS.DAT", "edit, songs.Tmp"};
const std::string kBy = "test";

// Five songs, the third stored under a wrong number: a change renumbers it.
std::vector<SongFixture> FiveSongs() {
  // The titles differ so that a list of titles is enough to tell which song stands where. The 9 at
  // position 3 gives even a move of C onto its own place something to correct.
  return {{.level = '1', .title = "A"},
          {.level = '2', .title = "B"},
          {.level = '3', .title = "C", .number = 9},
          {.level = '4', .title = "D"},
          {.level = '5', .title = "E"}};
}

RecordBytes Bytes(const SongRecord& record) { return EncodeSongRecord(record); }

// Position 0 is the header, so song 2 starts at 2 * kSongRecordSize. The file must hold position +
// 1 whole records, as the copy checks no bounds.
RecordBytes RecordBytesAt(const std::string& file, std::size_t position) {
  RecordBytes bytes;
  std::memcpy(bytes.data(), file.data() + position * kSongRecordSize, kSongRecordSize);
  return bytes;
}

// The stored number is 0, which no song position has, so a correct number in the file afterwards
// must have been set by the change.
RecordBytes NewSong(const char* title) {
  return Bytes(MakeSong({.level = '2', .title = title}, 0));
}

// The tag covers the stored number too, so C's tag is made with its 9, just as it stands in the
// file before the change.
SongTag TagAt(const std::string& file, std::size_t position) {
  return TagOfRecord(RecordBytesAt(file, position));
}

std::vector<std::string> Titles(const std::string& file) {
  std::vector<std::string> titles;
  // Starts past the header, and the division leaves out a partial record at the end; an empty file
  // gives no titles.
  for (std::size_t k = 1; k < file.size() / kSongRecordSize; ++k) {
    titles.push_back(PlainTitle(RecordAt(file, k)));
  }
  return titles;
}

// Every song of `after` stands at its position with that number, its other
// bytes those of the song of its title in `before` (or of `added`), and the
// header is the old one byte for byte.
void ExpectRenumberedCopies(const std::string& before, const std::string& after,
                            const RecordBytes* added = nullptr) {
  // Stops here on a partial record, since the loop below compares whole records only.
  ASSERT_EQ(after.size() % kSongRecordSize, 0u);
  EXPECT_EQ(after.substr(0, kSongRecordSize), before.substr(0, kSongRecordSize));
  for (std::size_t k = 1; k < after.size() / kSongRecordSize; ++k) {
    SCOPED_TRACE("song " + std::to_string(k));
    RecordBytes found = RecordBytesAt(after, k);
    EXPECT_EQ(StoredNumber(found), static_cast<std::int16_t>(k));
    bool matched = false;
    // Any old song may match, because the order is not judged here; the caller compares the titles
    // for that.
    for (std::size_t j = 1; j < before.size() / kSongRecordSize && !matched; ++j) {
      RecordBytes old = RecordBytesAt(before, j);
      // The number in the new file was checked above, so the old copy takes it too and only the
      // other bytes are compared. Without this, B moved from 2 to 4 would match nothing.
      SetStoredNumber(old, static_cast<std::int16_t>(k));
      matched = old == found;
    }
    // The added song is tried last, and only when given; it too takes the number of the position
    // before the comparison.
    if (!matched && added) {
      RecordBytes song = *added;
      SetStoredNumber(song, static_cast<std::int16_t>(k));
      matched = song == found;
    }
    EXPECT_TRUE(matched) << "a record that is no copy of any song given";
  }
}

struct EditCase {
  const char* name;
  // Gets the old file's bytes, from which the case makes the tag it passes, right or deliberately
  // wrong.
  std::function<SongEditResult(const std::string& before)> edit;
  SongEditOutcome outcome;
  std::vector<std::string> titles;  // after the change; the old ones when refused
  // 0 for a delete, after which the song stands nowhere. Refused cases also give 0, but the test
  // returns before comparing it.
  std::int32_t number;              // where the song stands after it
};
// GoogleTest finds this overload by the argument's type and prints the case name in failures
// instead of the object's raw bytes.
void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

FileSystem& Files() { return SystemFiles(); }

// InTempDir already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class SongEditTest : public InTempDir, public ::testing::WithParamInterface<EditCase> {};

TEST_P(SongEditTest, LeavesTheSongsInTheirNewPlacesOrTheFileUntouched) {
  const EditCase& c = GetParam();
  const std::string before = MakeSongFile(kMark, FiveSongs());
  WriteFileBytes("SONGS.DAT", before);
  struct stat was {};
  ASSERT_EQ(stat("SONGS.DAT", &was), 0);

  const SongEditResult result = c.edit(before);
  const std::string after = ReadFileBytes("SONGS.DAT");
  EXPECT_EQ(result.outcome, c.outcome);
  EXPECT_EQ(Titles(after), c.titles);
  // The count is reported for refusals as well: a refused change of the five songs still answers
  // 5.
  EXPECT_EQ(result.count, static_cast<std::int32_t>(c.titles.size()));
  EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));
  if (c.outcome != SongEditOutcome::kDone) {
    struct stat now {};
    ASSERT_EQ(stat("SONGS.DAT", &now), 0);
    // Equal bytes alone would not show this: a rewrite that replaces the file with an identical
    // one leaves the same contents under another inode.
    EXPECT_EQ(now.st_ino, was.st_ino) << "a refused change wrote a new file";
    EXPECT_EQ(after, before);
    EXPECT_FALSE(result.stored.has_value());
    return;
  }
  EXPECT_EQ(result.number, c.number);
  // Passed for every case, also those that add nothing; the title check above has already settled
  // whether "New" belongs in the file.
  const RecordBytes added = NewSong("New");
  ExpectRenumberedCopies(before, after, &added);
  if (c.number > 0) {
    ASSERT_TRUE(result.stored.has_value());
    // The returned record is the one in the file, with its new number, and not the bytes handed
    // in, which carry 0.
    EXPECT_EQ(*result.stored, RecordBytesAt(after, static_cast<std::size_t>(c.number)));
  } else {
    EXPECT_FALSE(result.stored.has_value());
  }
}

// The number and the position the tag comes from are separate, so that a case can name song 2 and
// hold the tag of song 1.
SongEditResult Replace(std::int32_t number, std::size_t tagOf, const std::string& before) {
  return ReplaceSongAt(Files(), kLocations, number, TagAt(before, tagOf), NewSong("New"), kBy);
}
// An insert takes no tag, as it names a place and not an existing song. No header mark is needed
// because the file is there.
SongEditResult Insert(std::int32_t number) {
  return InsertSongAt(Files(), kLocations, number, NewSong("New"), std::nullopt, kBy);
}
// The target is the place the song has in the finished file: moving 2 to 4 in A B C D E takes B
// out, lets C and D step up, and gives A C D B E.
SongEditResult Move(std::int32_t from, std::int32_t to, std::size_t tagOf,
                    const std::string& before) {
  return MoveSongTo(Files(), kLocations, from, to, TagAt(before, tagOf), kBy);
}
SongEditResult Delete(std::int32_t number, std::size_t tagOf, const std::string& before) {
  return DeleteSongAt(Files(), kLocations, number, TagAt(before, tagOf), kBy);
}

const std::vector<std::string> kOld{"A", "B", "C", "D", "E"};
using enum SongEditOutcome;

// Numbers are tried at both edges. Replace, move and delete accept 1 to 5, while insert also
// accepts 6, the place after the last, and refuses 7. A stale case pairs a valid number with
// another song's tag, so only the tag can cause the refusal. Moving C from 3 to 3 is kDone and not
// a refusal: the order stays, but its stored 9 becomes 3.
INSTANTIATE_TEST_SUITE_P(
    Table, SongEditTest,
    ::testing::Values(
        EditCase{"ReplaceTheMisnumberedSong",
                 [](auto& b) { return Replace(3, 3, b); },
                 kDone,
                 {"A", "B", "New", "D", "E"},
                 3},
        EditCase{"ReplaceTheLast",
                 [](auto& b) { return Replace(5, 5, b); },
                 kDone,
                 {"A", "B", "C", "D", "New"},
                 5},
        EditCase{"ReplaceWithAnotherSongsTag", [](auto& b) { return Replace(2, 1, b); }, kStale,
                 kOld, 0},
        EditCase{"ReplaceSong0", [](auto& b) { return Replace(0, 0, b); }, kNoSuchSong, kOld, 0},
        EditCase{"ReplacePastTheEnd", [](auto& b) { return Replace(6, 5, b); }, kNoSuchSong, kOld,
                 0},
        EditCase{"InsertFirst",
                 [](auto&) { return Insert(1); },
                 kDone,
                 {"New", "A", "B", "C", "D", "E"},
                 1},
        EditCase{"InsertInTheMiddle",
                 [](auto&) { return Insert(3); },
                 kDone,
                 {"A", "B", "New", "C", "D", "E"},
                 3},
        EditCase{"InsertAfterTheLast",
                 [](auto&) { return Insert(6); },
                 kDone,
                 {"A", "B", "C", "D", "E", "New"},
                 6},
        EditCase{"InsertAt0", [](auto&) { return Insert(0); }, kNoSuchSong, kOld, 0},
        EditCase{"InsertPastCountPlus1", [](auto&) { return Insert(7); }, kNoSuchSong, kOld, 0},
        EditCase{"MoveForward",
                 [](auto& b) { return Move(2, 4, 2, b); },
                 kDone,
                 {"A", "C", "D", "B", "E"},
                 4},
        EditCase{"MoveBackward",
                 [](auto& b) { return Move(5, 1, 5, b); },
                 kDone,
                 {"E", "A", "B", "C", "D"},
                 1},
        EditCase{"MoveToItsOwnPlaceRenumbers", [](auto& b) { return Move(3, 3, 3, b); }, kDone,
                 kOld, 3},
        EditCase{"MoveWithAStaleTag", [](auto& b) { return Move(2, 4, 3, b); }, kStale, kOld, 0},
        EditCase{"MovePastTheEnd", [](auto& b) { return Move(2, 6, 2, b); }, kNoSuchSong, kOld, 0},
        EditCase{"MoveFromNowhere", [](auto& b) { return Move(0, 2, 2, b); }, kNoSuchSong, kOld, 0},
        EditCase{"DeleteTheFirst",
                 [](auto& b) { return Delete(1, 1, b); },
                 kDone,
                 {"B", "C", "D", "E"},
                 0},
        EditCase{"DeleteTheLast",
                 [](auto& b) { return Delete(5, 5, b); },
                 kDone,
                 {"A", "B", "C", "D"},
                 0},
        EditCase{"DeleteWithAStaleTag", [](auto& b) { return Delete(4, 5, b); }, kStale, kOld, 0},
        EditCase{"DeletePastTheEnd", [](auto& b) { return Delete(6, 5, b); }, kNoSuchSong, kOld,
                 0}),
    [](const auto& instance) { return std::string(instance.param.name); });

class SongEditFileTest : public InTempDir {};

TEST_F(SongEditFileTest, AStaleTagIsAnsweredWithTheSongThereNow) {
  const std::string before = MakeSongFile(kMark, FiveSongs());
  WriteFileBytes("SONGS.DAT", before);
  const SongEditResult result =
      ReplaceSongAt(Files(), kLocations, 2, TagAt(before, 1), NewSong("X"), kBy);
  ASSERT_EQ(result.outcome, SongEditOutcome::kStale);
  ASSERT_TRUE(result.current.has_value());
  // The answer holds the record now at the number asked for, B, and not A, whose tag was sent.
  EXPECT_EQ(*result.current, RecordBytesAt(before, 2));
  EXPECT_EQ(result.count, 5);
}

TEST_F(SongEditFileTest, DeleteLeavesWhatTheMenuDeleteLeaves) {
  const std::string before = MakeSongFile(kMark, FiveSongs());
  WriteFileBytes("SONGS.DAT", before);
  // Song number 2 with Enter, then Y to the question whether to delete.
  ScriptedConsole console("2\rY");
  Workspace workspace{console, Files(), kMark, {}};
  DeleteSong(workspace);
  const std::string byTheMenu = ReadFileBytes("SONGS.DAT");

  // Puts the old bytes back so both deletes start from the same file, C's wrong number included;
  // the results are then compared byte for byte.
  WriteFileBytes("SONGS.DAT", before);
  ASSERT_EQ(DeleteSongAt(Files(), kLocations, 2, TagAt(before, 2), kBy).outcome,
            SongEditOutcome::kDone);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), byTheMenu);
}

TEST_F(SongEditFileTest, DeletingTheOnlySongLeavesTheHeader) {
  const std::string before = MakeSongFile(kMark, {{.title = "Only"}});
  WriteFileBytes("SONGS.DAT", before);
  const SongEditResult result = DeleteSongAt(Files(), kLocations, 1, TagAt(before, 1), kBy);
  EXPECT_EQ(result.outcome, SongEditOutcome::kDone);
  EXPECT_EQ(result.count, 0);
  // The file stays, cut to its header record; it is not removed when the last song goes.
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), before.substr(0, kSongRecordSize));
}

TEST_F(SongEditFileTest, APartialRecordAtTheEndIsDroppedByAChange) {
  const std::string songs = MakeSongFile(kMark, FiveSongs());
  // The 100 bytes are less than a record. The tag is taken from the file without them, and still
  // fits, as it covers song 5 alone.
  WriteFileBytes("SONGS.DAT", songs + std::string(100, 'x'));
  ASSERT_EQ(ReplaceSongAt(Files(), kLocations, 5, TagAt(songs, 5), NewSong("New"), kBy).outcome,
            SongEditOutcome::kDone);
  const std::string after = ReadFileBytes("SONGS.DAT");
  EXPECT_EQ(after.size(), songs.size());
  EXPECT_EQ(Titles(after), (std::vector<std::string>{"A", "B", "C", "D", "New"}));
}

TEST_F(SongEditFileTest, AnInsertMakesAMissingFileOnlyWithAHeaderMark) {
  // Without a mark there is nothing to make a header from, so the missing file is reported and not
  // created.
  EXPECT_EQ(InsertSongAt(Files(), kLocations, 1, NewSong("New"), std::nullopt, kBy).outcome,
            SongEditOutcome::kNoSongFile);
  EXPECT_FALSE(std::filesystem::exists("SONGS.DAT"));
  // A new file has no songs, so 1 is the only place for an insert; 2 is refused before anything is
  // written.
  EXPECT_EQ(InsertSongAt(Files(), kLocations, 2, NewSong("New"), kMark, kBy).outcome,
            SongEditOutcome::kNoSuchSong);
  EXPECT_FALSE(std::filesystem::exists("SONGS.DAT"));

  const SongEditResult made = InsertSongAt(Files(), kLocations, 1, NewSong("New"), kMark, kBy);
  EXPECT_EQ(made.outcome, SongEditOutcome::kDone);
  EXPECT_EQ(made.count, 1);
  EXPECT_EQ(made.number, 1);
  // The created file equals one built by the fixtures, header included, with the song stored as
  // number 1.
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, {{.level = '2', .title = "New"}}));
  EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));
}

TEST_F(SongEditFileTest, MissingAndHeaderlessFilesAreRefusedWithoutWriting) {
  // There is no record to make a tag from, so 0 is passed; the missing file is answered whatever
  // the tag is.
  EXPECT_EQ(ReplaceSongAt(Files(), kLocations, 1, 0, NewSong("X"), kBy).outcome,
            SongEditOutcome::kNoSongFile);
  EXPECT_EQ(MoveSongTo(Files(), kLocations, 1, 2, 0, kBy).outcome, SongEditOutcome::kNoSongFile);
  EXPECT_EQ(DeleteSongAt(Files(), kLocations, 1, 0, kBy).outcome, SongEditOutcome::kNoSongFile);
  EXPECT_FALSE(std::filesystem::exists("SONGS.DAT"));

  // One byte short of a 401-byte record, so there is no whole header. A mark does not help the
  // insert below: it lets a missing file be made, not a short one be replaced.
  WriteFileBytes("SONGS.DAT", std::string(400, 'R'));
  EXPECT_EQ(DeleteSongAt(Files(), kLocations, 1, 0, kBy).outcome, SongEditOutcome::kNoHeader);
  EXPECT_EQ(InsertSongAt(Files(), kLocations, 1, NewSong("X"), kMark, kBy).outcome,
            SongEditOutcome::kNoHeader);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), std::string(400, 'R'));
}

TEST_F(SongEditFileTest, AFullFileTakesNoInsertButStillAReplace) {
  // Stored numbers are 16-bit and signed, and kMaxSongs is the largest, 32767. One more song would
  // need 32768; a replace keeps the count and so still works.
  std::vector<SongFixture> songs(kMaxSongs, SongFixture{.title = "S"});
  const std::string before = MakeSongFile(kMark, songs);
  WriteFileBytes("SONGS.DAT", before);
  const SongEditResult full = InsertSongAt(Files(), kLocations, 1, NewSong("New"), kMark, kBy);
  EXPECT_EQ(full.outcome, SongEditOutcome::kFull);
  EXPECT_EQ(full.count, kMaxSongs);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), before);
  EXPECT_EQ(
      ReplaceSongAt(Files(), kLocations, kMaxSongs, TagAt(before, kMaxSongs), NewSong("New"), kBy)
          .outcome,
      SongEditOutcome::kDone);
  EXPECT_EQ(PlainTitle(RecordAt(ReadFileBytes("SONGS.DAT"), kMaxSongs)), "New");
}

TEST_F(SongEditFileTest, AFilePastTheMostSongsIsRefusedWhole) {
  std::vector<SongFixture> songs(kMaxSongs + 1, SongFixture{.title = "S"});
  const std::string before = MakeSongFile(kMark, songs);
  WriteFileBytes("SONGS.DAT", before);
  // Refused although the delete would bring the 32768 songs back to the limit: the size is judged
  // before the change, not after it.
  EXPECT_EQ(DeleteSongAt(Files(), kLocations, 1, TagAt(before, 1), kBy).outcome,
            SongEditOutcome::kFull);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), before);
}

TEST_F(SongEditFileTest, EveryFailedCallLeavesTheOldFile) {
  const std::string before = MakeSongFile(kMark, FiveSongs());
  WriteFileBytes("SONGS.DAT", before);
  // This first run injects no failure. It counts the file system calls of a good move and yields
  // the finished file, the only other content allowed below.
  FaultyFileSystem counting(SystemFiles());
  ASSERT_EQ(MoveSongTo(counting, kLocations, 1, 5, TagAt(before, 1), kBy).outcome,
            SongEditOutcome::kDone);
  const std::string after = ReadFileBytes("SONGS.DAT");
  const long calls = counting.Calls(FileCall::kAny);
  // With a count of 0 the loop would not run and the test would pass without having tried a
  // failure.
  ASSERT_GT(calls, 5);
  for (long k = 1; k <= calls; ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(calls));
    // Each round starts from the same state, leftover songs.Tmp removed, so that call k is the
    // same call as in the counted run.
    WriteFileBytes("SONGS.DAT", before);
    std::filesystem::remove("songs.Tmp");
    std::filesystem::remove_all("SONGS.HIS");  // begun afresh, as by the counted run
    FaultyFileSystem faulty(SystemFiles());
    faulty.FailCall(FileCall::kAny, k, EIO);
    // An exception is allowed but not required, since a failing call need not stop the move. What
    // counts is the file found afterwards.
    try {
      MoveSongTo(faulty, kLocations, 1, 5, TagAt(before, 1), kBy);
    } catch (const RunTimeError&) {
    }
    // Shows that call k was really reached and failed; otherwise the round would have tested
    // nothing.
    ASSERT_TRUE(faulty.Injected());
    const std::string found = ReadFileBytes("SONGS.DAT");
    // Either file whole, never a mixture or a shortened one.
    EXPECT_TRUE(found == before || found == after) << found.size() << " bytes";
  }
}

TEST(SongTagTest, IsTheSameForTheSameBytesAndNamesTheNumber) {
  RecordBytes record = NewSong("Tagged");
  SetStoredNumber(record, 3);
  const SongTag tag = TagOfRecord(record);
  EXPECT_EQ(TagOfRecord(record), tag);
  RecordBytes moved = record;
  SetStoredNumber(moved, 4);
  // The same song under another number has another tag, so a tag taken before a renumbering no
  // longer fits after it.
  EXPECT_NE(TagOfRecord(moved), tag);
  // The values are fixed for every program and machine that reads them
  // (worked out apart from this code, word order little-endian): a record of
  // zeros, and bytes 0 to 255 then "tail", which ends in a partial word. A
  // file's tag is made from its whole records' tags and its partial tail.
  RecordBytes zeros{};
  EXPECT_EQ(TagOfRecord(zeros), 0x1fbb9bb260433efbull);
  std::vector<std::uint8_t> bytes(256);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  bytes.insert(bytes.end(), {'t', 'a', 'i', 'l'});
  EXPECT_EQ(TagOfFile(bytes), 0x157d27f5aa4f7b3full);
  std::vector<std::uint8_t> recordAndTail(zeros.begin(), zeros.end());
  recordAndTail.insert(recordAndTail.end(), {'t', 'a', 'i', 'l'});
  std::vector<SongTag> recordTags;
  EXPECT_EQ(TagOfFile(recordAndTail, &recordTags), 0xd1e9c3a46adbc909ull);
  // One tag for each whole record; the four bytes of the tail add none to the list, though they
  // count in the file's tag.
  EXPECT_EQ(recordTags, std::vector<SongTag>{TagOfRecord(zeros)});
  // Zeros after the bytes are part of them.
  EXPECT_EQ(TagOfFile({}), 0x0c5eec052c17c9faull);
  // A single zero byte must not give the tag of an empty file, checked just above.
  EXPECT_EQ(TagOfFile(std::vector<std::uint8_t>{0}), 0x7081b7518bfeacb5ull);
}

TEST(SongTagTest, ANewValueInAnyOneWordOfARecordChangesItsTag) {
  RecordBytes record = NewSong("Tagged");
  const SongTag tag = TagOfRecord(record);
  for (std::size_t at = 0; at < record.size(); ++at) {
    RecordBytes changed = record;
    // XOR with a value other than 0 changes the byte whatever it holds, so each round differs from
    // the original in exactly one byte. The cast is needed because the operator yields an int.
    changed[at] = static_cast<std::uint8_t>(changed[at] ^ 0x5a);
    EXPECT_NE(TagOfRecord(changed), tag) << "byte " << at;
  }
}

class ReadSongFileTest : public InTempDir {};

TEST_F(ReadSongFileTest, MissingFileIsNoError) {
  const SongFileContents contents = ReadSongFile(Files(), "read");
  EXPECT_FALSE(contents.exists);
  EXPECT_EQ(contents.SongCount(), 0);
}

TEST_F(ReadSongFileTest, WholeRecordsAndATagOfEveryByte) {
  const std::string songs = MakeSongFile(kMark, FiveSongs());
  // Written under another spelling than SONGS.DAT; ReadSongFile takes no file name and must find
  // it all the same.
  WriteFileBytes("Songs.dat", songs + "tail");
  const SongFileContents contents = ReadSongFile(Files(), "read");
  ASSERT_TRUE(contents.exists);
  EXPECT_EQ(contents.SongCount(), 5);
  // The size counts the four bytes of the tail, which belong to no record.
  EXPECT_EQ(contents.sizeBytes, static_cast<long long>(songs.size() + 4));
  // The records include the header at index 0, so five songs make six records.
  for (std::size_t k = 0; k < contents.records.size(); ++k) {
    EXPECT_EQ(contents.records[k], RecordBytesAt(songs, k));
  }
  // Same length and same records, with one byte of the tail changed, so only a tag that covers the
  // tail can differ.
  WriteFileBytes("Songs.dat", songs + "tall");
  EXPECT_NE(ReadSongFile(Files(), "read").fileTag, contents.fileTag);
  WriteFileBytes("Songs.dat", songs + "tail");
  // Writing the first bytes again brings the first tag back: it depends on the contents and not on
  // when they were written.
  EXPECT_EQ(ReadSongFile(Files(), "read").fileTag, contents.fileTag);
}

TEST_F(ReadSongFileTest, AFileWithoutAHeaderHasNoRecords) {
  WriteFileBytes("SONGS.DAT", "short");
  const SongFileContents contents = ReadSongFile(Files(), "read");
  // Unlike a missing file, this one exists and reports its 5 bytes; only its list of records is
  // empty.
  EXPECT_TRUE(contents.exists);
  EXPECT_TRUE(contents.records.empty());
  EXPECT_EQ(contents.sizeBytes, 5);
}

}  // namespace
}  // namespace quav::test
