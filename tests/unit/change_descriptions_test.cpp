// Every change a use case makes carries its description to the store: who
// asked and one line in words, the same whichever front end asked. Run on
// real files, each kind of change once; and the store refuses a change that
// comes without one.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_file_contents.h"
#include "songfile/song_store.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_inserting.h"
#include "usecases/check_songs.h"
#include "usecases/numbered_deletion.h"
#include "usecases/song_addition.h"
#include "usecases/song_changes.h"

namespace quav::test {
namespace {

// The header mark of the files built here, which check and repair are given as well.
constexpr std::int32_t kMark = 4242;
// Both names are relative, so they mean files in the test's current directory.
const StoreLocations kLocations{"SONGS.DAT", "songs.Tmp"};
// "Caf\x82" is "Café" in the code page the file stores.
const std::vector<SongFixture> kSongs = {{.level = '2', .title = "Rain Dogs"},
                                         {.level = '3', .title = "Morning Tram"},
                                         {.level = '1', .title = "Caf\x82 Song"}};

// A record made with the product's own encoder. The default clue and lyrics must match those
// MakeSongFile gives a fixture without any, or the "set" summaries below would list changes of
// clue and lyrics that no case asks for.
RecordBytes Song(char level, const std::string& title, const std::string& clue = "clue") {
  RecordBytes song;
  EncodeSong({.level = level, .clue = clue, .title = title, .lyrics = "lyrics"}, song);
  return song;
}

class ChangeDescriptionsTest : public InTempDir {
 protected:
  // Puts the three songs back in place. Tests with several cases call it again before each one, so
  // that no case sees the edits of the one before.
  void SetUp() override { WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, kSongs)); }
  // Reads the tag from the file as it is at the time of the call. The tags are indexed by song
  // number without a check, so the number must exist in the file.
  SongTag TagOf(std::int32_t number) {
    return ReadSongFile(SystemFiles(), "SONGS.DAT").tags[static_cast<std::size_t>(number)];
  }
};

TEST_F(ChangeDescriptionsTest, EachOneSongChangeSaysWhatItDidToWhichSong) {
  // The change is a function so that it runs, and calls TagOf, only after the file has been
  // restored for its case.
  struct Case {
    std::string name;
    std::function<SongEditResult()> change;
    std::string by, summary;
  };
  // The summary lists the fields that differ, each with its old and new value. Storing the same
  // song again counts as done too and gets a line of its own. Titles are shown as UTF-8: the
  // stored byte 0x82 comes out as the two bytes C3 A9.
  const std::vector<Case> cases = {
      {"a title set",
       [&] {
         return ReplaceSongAt(SystemFiles(), kLocations, 1, TagOf(1), Song('2', "Rain Dog"),
                              "quavsongs set");
       },
       "quavsongs set", "set song 1: title \"Rain Dogs\" -> \"Rain Dog\""},
      {"a level and a clue set",
       [&] {
         return ReplaceSongAt(SystemFiles(), kLocations, 2, TagOf(2),
                              Song('5', "Morning Tram", "a new clue"), "web PUT");
       },
       "web PUT", "set song 2: level 3 -> 5, clue \"clue\" -> \"a new clue\""},
      {"the same song stored again",
       [&] {
         return ReplaceSongAt(SystemFiles(), kLocations, 1, TagOf(1), Song('2', "Rain Dogs"),
                              "web PUT");
       },
       "web PUT", "set song 1: nothing changed"},
      {"a delete",
       [&] { return DeleteSongAt(SystemFiles(), kLocations, 2, TagOf(2), "quavsongs delete"); },
       "quavsongs delete", "deleted song 2 \"Morning Tram\""},
      {"a move, the title shown as UTF-8",
       [&] { return MoveSongTo(SystemFiles(), kLocations, 3, 1, TagOf(3), "web POST move"); },
       "web POST move", "moved song 3 to 1 \"Caf\xC3\xA9 Song\""},
      {"an insert",
       [&] {
         return InsertSongAt(SystemFiles(), kLocations, 2, Song('4', "New"), std::nullopt,
                             "test insert");
       },
       "test insert", "inserted song 2 \"New\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const SongEditResult result = c.change();
    ASSERT_EQ(result.outcome, SongEditOutcome::kDone);
    EXPECT_EQ(result.change.by, c.by);
    EXPECT_EQ(result.change.summary, c.summary);
  }
}

TEST_F(ChangeDescriptionsTest, ARefusedChangeDescribesNothing) {
  // Song 2 is to be deleted with the tag of song 1, as if the caller had last seen another song
  // under that number.
  const SongEditResult stale =
      DeleteSongAt(SystemFiles(), kLocations, 2, TagOf(1), "quavsongs delete");
  EXPECT_EQ(stale.outcome, SongEditOutcome::kStale);
  // Even the name of who asked stays empty, so a refused edit cannot be taken for one that was
  // made.
  EXPECT_EQ(stale.change.by, "");
  EXPECT_EQ(stale.change.summary, "");
}

TEST_F(ChangeDescriptionsTest, AnAddIsDescribedWithTheNumberTheStoreGaveIt) {
  // The caller gives no number. With three songs in the file the new one becomes song 4, and the
  // summary can only be worded once that is known.
  const AddResult added =
      AddSongAtEnd(SystemFiles(), {.location = "SONGS.DAT", .by = "quavedit add"},
                   Song('5', "Bonus \x01 Round"));
  ASSERT_EQ(added.outcome, AddOutcome::kAdded);
  EXPECT_EQ(added.number, 4);
  EXPECT_EQ(added.change.by, "quavedit add");
  // Every stored byte as its glyph, as export writes it: 0x01 is the smiling face.
  EXPECT_EQ(added.change.summary, "added song 4 \"Bonus \xE2\x98\xBA Round\"");
  // The returned record carries the number as well, so a caller can show it without reading the
  // file again.
  EXPECT_EQ(StoredNumber(added.stored), 4);
}

TEST_F(ChangeDescriptionsTest, QuaveditsDeleteNamesTheSongItDroppedOrThatItFoundNone) {
  struct Case {
    std::int32_t chosen;
    bool dropped;
    std::string summary;
  };
  // Song 2 exists; 9 lies beyond the three songs. Choosing a number that no song has is still an
  // outcome of kDone, told apart by `dropped` and by the summary.
  for (const Case& c : std::vector<Case>{{2, true, "deleted song 2 \"Morning Tram\""},
                                         {9, false, "deleted no song: none is numbered 9"}}) {
    SCOPED_TRACE(c.chosen);
    SetUp();
    // The identity is taken after SetUp, so that it belongs to the file the delete will find, and
    // the file is closed again before the delete works on the same name.
    std::optional<OpenedSongFile> counted = OpenSongFileForReading(SystemFiles(), "SONGS.DAT");
    ASSERT_TRUE(counted);
    const RecordFile::Identity identity = counted->records->OpenedIdentity();
    counted->records->Close();
    const NumberedDeletionResult deleted =
        DeleteSongNumbered(SystemFiles(), kLocations, identity, c.chosen, "quavedit delete");
    ASSERT_EQ(deleted.outcome, NumberedDeletion::kDone);
    EXPECT_EQ(deleted.dropped, c.dropped);
    EXPECT_EQ(deleted.change.by, "quavedit delete");
    EXPECT_EQ(deleted.change.summary, c.summary);
  }
}

TEST_F(ChangeDescriptionsTest, ARepairSaysWhatItMendedAndWhatItLeft) {
  std::vector<SongFixture> damaged = kSongs;
  // Three kinds of damage: song 2 carries the number 7, song 3 a level that does not exist, and 3
  // stray bytes follow the last record. The number follows from the record's place and the stray
  // bytes can be dropped, but nothing in the file tells the right level.
  damaged[1].number = 7;
  damaged[2].level = '9';  // never guessed
  WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, damaged) + "abc");
  const RepairOutcome repaired = RepairSongFileRecords(
      SystemFiles(), {.locations = kLocations, .headerMark = kMark, .by = "quavsongs repair"});
  ASSERT_EQ(repaired.stop, SurveyStop::kSurveyed);
  EXPECT_TRUE(repaired.written);
  EXPECT_EQ(repaired.Found(RecordProblemKind::kNumber), 1);
  EXPECT_EQ(repaired.partialBytes, 3);
  EXPECT_FALSE(repaired.headerMade);
  // The repair writes what it can mend even though a problem stays. What stays is listed by
  // record, where the header is record 0 and damaged[2] therefore record 3.
  ASSERT_EQ(repaired.remaining.size(), 1u);
  EXPECT_EQ(repaired.remaining[0].kind, RecordProblemKind::kLevel);
  EXPECT_EQ(repaired.remaining[0].record, 3);
  ASSERT_TRUE(repaired.backup);
  EXPECT_EQ(repaired.backup->path, "SONGS.BAK");
  EXPECT_EQ(repaired.change.by, "quavsongs repair");
  // The summary names only what was mended; the level that was left alone appears in `remaining`
  // alone.
  EXPECT_EQ(repaired.change.summary,
            "repair: renumbered 1 song, dropped a partial record of 3 bytes");

  // Nothing left to mend: nothing written, nothing described.
  const RepairOutcome again = RepairSongFileRecords(SystemFiles(), {.locations = kLocations,
                                                                    .headerMark = kMark,
                                                                    .keepBackup = false,
                                                                    .by = "quavsongs repair"});
  EXPECT_FALSE(again.written);
  // The bad level is still reported on the second run, but alone it is no reason to rewrite the
  // file.
  EXPECT_EQ(again.remaining.size(), 1u);
  EXPECT_EQ(again.change.summary, "");
}

TEST_F(ChangeDescriptionsTest, CheckListsTheProblemsInFileOrderAndWritesNothing) {
  std::vector<SongFixture> damaged = kSongs;
  damaged[0].number = 5;
  damaged[2].level = '0';
  const std::string bytes = MakeSongFile(kMark, damaged) + "xy";
  WriteFileBytes("SONGS.DAT", bytes);
  const CheckOutcome checked = CheckSongFileRecords(SystemFiles(), "SONGS.DAT", kMark);
  ASSERT_EQ(checked.stop, SurveyStop::kSurveyed);
  // The header counts as a whole record: 1 + 3 songs = 4. The two stray bytes do not count.
  EXPECT_EQ(checked.wholeRecords, 4);
  // Each entry gives the record, the kind, what was found and, for a number, what belongs there:
  // record 1 holds 5 instead of 1. For the partial record the value found is its length of 2
  // bytes, and it stands at place 4, right behind records 0 to 3.
  EXPECT_EQ(checked.problems,
            (std::vector<RecordProblem>{{1, RecordProblemKind::kNumber, 5, 1},
                                        {3, RecordProblemKind::kLevel, '0', 0},
                                        {4, RecordProblemKind::kPartialRecord, 2, 0}}));
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), bytes);

  std::filesystem::remove("SONGS.DAT");
  // A missing file is an outcome of its own, not a file with problems.
  EXPECT_EQ(CheckSongFileRecords(SystemFiles(), "SONGS.DAT", kMark).stop, SurveyStop::kNoSongFile);
}

// A change the store could not say anything of.
class KeepEverything final : public SongFileChange {
 public:
  // Copies the old file record by record and sets no description. It uses `old` without a null
  // check, so it fits only a SONGS.DAT that exists.
  void WriteNewFile(RecordFile* old, RecordFile& fresh) override {
    RecordBytes record;
    while (old->Position() < old->Size()) {
      old->Read(record);
      fresh.Write(record);
    }
  }
};

TEST_F(ChangeDescriptionsTest, TheStoreRefusesAChangeWithoutADescription) {
  const std::string before = ReadFileBytes("SONGS.DAT");
  KeepEverything change;
  // Leaves out `by` as well as a summary. The refusal is a logic_error, which marks a mistake in
  // the calling code rather than a condition of the file.
  EXPECT_THROW(ChangeSongFile(SystemFiles(), change, {.locations = kLocations}), std::logic_error);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), before);
  // The refusal must leave no trace: the song file is unchanged, and no half-made new file stays
  // under the temporary name.
  EXPECT_FALSE(std::filesystem::exists("songs.Tmp"));
}

}  // namespace
}  // namespace quav::test
