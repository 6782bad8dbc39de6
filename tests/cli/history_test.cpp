// The history of SONGS.DAT through the real program: every kind of change
// taken back byte for byte and put back again, the refusals, a history that
// is damaged, cut short or foreign, what history and diff print.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "songfile/song_file_contents.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
// The history's log, in its folder.
const std::filesystem::path kLog = std::filesystem::path("SONGS.HIS") / "HISTORY.LOG";

std::vector<SongFixture> FiveSongs() {
  return {{.level = '1', .title = "Alpha", .clue = "first clue", .lyrics = "la"},
          {.level = '2', .title = "Bravo", .clue = "Moonlight", .lyrics = "da"},
          {.level = '3', .title = "Charlie", .clue = "third", .lyrics = "under the MOON"},
          {.level = '4', .title = "Delta Moon", .clue = "fourth", .lyrics = "ta"},
          {.level = '5', .title = "Echo", .clue = "fifth", .lyrics = "pa"}};
}

// Five songs numbered wrong and a partial record at the end: a file that
// repair changes all through, and a one-song edit renumbers whole.
std::string Untidy() {
  std::vector<SongFixture> songs = FiveSongs();
  for (SongFixture& song : songs) song.number = 0;
  return MakeSongFile(kMark, songs) + std::string(37, 'x');
}

// Five songs numbered wrong, with no partial record: a one-song edit
// renumbers every song as it copies the file through, and the history must
// know the file it leaves by its new numbers.
std::string Misnumbered() {
  std::vector<SongFixture> songs = FiveSongs();
  for (std::size_t k = 0; k < songs.size(); ++k) songs[k].number = static_cast<std::int16_t>(9 - k);
  return MakeSongFile(kMark, songs);
}

// Many songs, so that a one-song change is a small part of the file.
std::string ManySongs() {
  std::vector<SongFixture> songs;
  for (int i = 1; i <= 400; ++i) {
    songs.push_back(
        {.level = static_cast<char>('1' + i % 5), .title = "Song " + std::to_string(i)});
  }
  return MakeSongFile(kMark, songs);
}

RunResult Songs(const TempDir& dir, std::vector<std::string> args, std::string_view input = {}) {
  return RunQuavsongs(dir.Path(), std::move(args), input);
}

void TurnOn(const TempDir& dir) {
  const RunResult on = Songs(dir, {"history", "--on"});
  ASSERT_EQ(on.status, 0) << on.err;
}

struct RoundTripCase {
  const char* name;
  std::string (*before)();
  std::vector<std::string> args;
  std::string input;
};
void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.name; }

std::string Five() { return MakeSongFile(kMark, FiveSongs()); }

class HistoryRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// The rule: after undo the file before, after redo the file after, byte for
// byte, and an undo of the redo gives the file before again.
TEST_P(HistoryRoundTripTest, UndoGivesBackTheFileBeforeAndRedoTheFileAfter) {
  const RoundTripCase& c = GetParam();
  TempDir dir;
  const std::string before = c.before();
  WriteFileBytes(dir / "SONGS.DAT", before);
  WriteFileBytes(dir / "in.csv", c.input);
  TurnOn(dir);
  const RunResult change = Songs(dir, c.args);
  ASSERT_EQ(change.status, 0) << change.err;
  const std::string after = SongFileBytes(dir);
  ASSERT_NE(after, before);

  const RunResult undo = Songs(dir, {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(undo.out.rfind("undid 1: ", 0), 0u) << undo.out;
  EXPECT_TRUE(SongFileBytes(dir) == before);
  const RunResult redo = Songs(dir, {"redo"});
  EXPECT_EQ(redo.status, 0) << redo.err;
  EXPECT_EQ(redo.out.rfind("redid 1: ", 0), 0u) << redo.out;
  EXPECT_TRUE(SongFileBytes(dir) == after);
  EXPECT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == before);
  EXPECT_EQ(Songs(dir, {"restore", "1"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == after);
}

const std::string kTwoRows = "title,level\nNew One,2\nNew Two,3\n";

INSTANTIATE_TEST_SUITE_P(
    EveryChange, HistoryRoundTripTest,
    ::testing::Values(
        RoundTripCase{"SetTitle", Five, {"set", "2", "--title", "Bravissimo"}, ""},
        RoundTripCase{"SetInAManySongFile", ManySongs, {"set", "200", "--level", "5"}, ""},
        RoundTripCase{"SetInAnUntidyFile", Untidy, {"set", "3", "--clue", "new"}, ""},
        RoundTripCase{"SetInAMisnumberedFile", Misnumbered, {"set", "3", "--clue", "new"}, ""},
        RoundTripCase{"MoveInAMisnumberedFile", Misnumbered, {"move", "1", "4"}, ""},
        RoundTripCase{"DeleteInAMisnumberedFile", Misnumbered, {"delete", "5"}, ""},
        RoundTripCase{"MoveToTheEnd", Five, {"move", "2", "5"}, ""},
        RoundTripCase{"Add", Five, {"add", "--level", "2", "--title", "Foxtrot"}, ""},
        RoundTripCase{"AddOverAPartialRecord", Untidy, {"add", "--level", "2", "--title", "F"}, ""},
        RoundTripCase{"MoveDown", ManySongs, {"move", "3", "390"}, ""},
        RoundTripCase{"MoveUp", Five, {"move", "5", "1"}, ""},
        RoundTripCase{"DeleteFirst", Five, {"delete", "1"}, ""},
        RoundTripCase{"DeleteInAManySongFile", ManySongs, {"delete", "150"}, ""},
        RoundTripCase{"ImportAppending", Five, {"import", "in.csv"}, kTwoRows},
        RoundTripCase{"ImportReplacing", ManySongs, {"import", "--replace", "in.csv"}, kTwoRows},
        RoundTripCase{"Repair", Untidy, {"repair"}, ""}),
    [](const ::testing::TestParamInfo<RoundTripCase>& param) { return param.param.name; });

TEST(HistoryTest, UndoWalksBackAndANewChangeEndsRedo) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  std::vector<std::string> files{SongFileBytes(dir)};
  for (const std::vector<std::string>& args : {std::vector<std::string>{"delete", "2"},
                                               {"set", "1", "--title", "A"},
                                               {"move", "1", "3"}}) {
    ASSERT_EQ(Songs(dir, args).status, 0);
    files.push_back(SongFileBytes(dir));
  }
  for (std::size_t k = files.size() - 1; k-- > 0;) {
    ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
    EXPECT_TRUE(SongFileBytes(dir) == files[k]) << "after undoing to " << k;
  }
  const RunResult none = Songs(dir, {"undo"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "quavsongs: nothing to undo\n");
  ASSERT_EQ(Songs(dir, {"redo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == files[1]);
  // A new change: what was undone can no longer be redone.
  ASSERT_EQ(Songs(dir, {"add", "--level", "1", "--title", "Zulu"}).status, 0);
  const std::string now = SongFileBytes(dir);
  const RunResult redo = Songs(dir, {"redo"});
  EXPECT_EQ(redo.status, 1);
  EXPECT_EQ(redo.err, "quavsongs: nothing to redo\n");
  EXPECT_TRUE(SongFileBytes(dir) == now);
  // The add is undone first, then the redone delete.
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == files[1]);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == files[0]);
}

// Adds one after another take the file as the latest entry left it, without
// reading it; each is still taken back byte for byte, and an add after the
// file was changed behind the history's back is not taken for one of them.
// Undone and redone again and again, a change and the one before it still
// come back byte for byte: the same file stands before many entries by then,
// and whichever the walk back starts from, it must make that file.
TEST(HistoryTest, ChangesUndoneAndRedoneManyTimesComeBackByteForByte) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", ManySongs());
  TurnOn(dir);
  std::vector<std::string> files{SongFileBytes(dir)};
  ASSERT_EQ(Songs(dir, {"set", "10", "--title", "First"}).status, 0);
  files.push_back(SongFileBytes(dir));
  ASSERT_EQ(Songs(dir, {"move", "20", "300"}).status, 0);
  files.push_back(SongFileBytes(dir));
  // Which file each step leaves: 2 is the file after both changes.
  const std::vector<std::pair<const char*, std::size_t>> steps = {
      {"undo", 1}, {"redo", 2}, {"undo", 1}, {"redo", 2}, {"undo", 1}, {"undo", 0},
      {"redo", 1}, {"undo", 0}, {"redo", 1}, {"redo", 2}, {"undo", 1}, {"undo", 0}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const RunResult run = Songs(dir, {steps[i].first});
    ASSERT_EQ(run.status, 0) << i << ": " << run.err;
    EXPECT_TRUE(SongFileBytes(dir) == files[steps[i].second]) << "step " << i;
  }
}

TEST(HistoryTest, AddsOneAfterAnotherAreEachTakenBack) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Untidy());  // a partial record the first add writes over
  TurnOn(dir);
  std::vector<std::string> files{SongFileBytes(dir)};
  for (const char* title : {"One", "Two", "Three"}) {
    ASSERT_EQ(Songs(dir, {"add", "--level", "2", "--title", title}).status, 0);
    files.push_back(SongFileBytes(dir));
  }
  for (std::size_t k = files.size() - 1; k-- > 0;) {
    ASSERT_EQ(Songs(dir, {"undo"}).status, 0) << k;
    EXPECT_TRUE(SongFileBytes(dir) == files[k]) << k;
  }
  for (std::size_t k = 1; k < files.size(); ++k) {
    ASSERT_EQ(Songs(dir, {"redo"}).status, 0) << k;
    EXPECT_TRUE(SongFileBytes(dir) == files[k]) << k;
  }
  std::string byHand = SongFileBytes(dir);
  byHand[401 * 2 + 5] = 'Q';  // same size, written by another program
  WriteFileBytes(dir / "SONGS.DAT", byHand);
  ASSERT_EQ(Songs(dir, {"add", "--level", "2", "--title", "Four"}).status, 0);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == byHand);
  // The history knows no file before the one written by hand.
  EXPECT_EQ(Songs(dir, {"undo"}).status, 1);
  EXPECT_TRUE(SongFileBytes(dir) == byHand);
}

// The change that made SONGS.DAT has no file before it: its undo says so
// in one line and changes nothing, whichever command made the file.
TEST(HistoryTest, TheChangeThatMadeSongsDatIsNotUndoneAndSaysWhy) {
  const std::vector<std::vector<std::string>> makers = {
      {"add", "--mark", "4242", "--level", "1", "--title", "First"},
      {"import", "--mark", "4242", "in.csv"},
  };
  for (const std::vector<std::string>& made : makers) {
    SCOPED_TRACE(made[0]);
    TempDir dir;
    WriteFileBytes(dir / "in.csv", "level,title\r\n1,Imported\r\n");
    ASSERT_EQ(Songs(dir, made).status, 0);
    const std::string first = SongFileBytes(dir);
    ASSERT_EQ(Songs(dir, {"set", "1", "--title", "Second"}).status, 0);
    ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
    EXPECT_TRUE(SongFileBytes(dir) == first);
    const std::string history = ReadFileBytes(dir.Path() / kLog);
    const RunResult made1 = Songs(dir, {"undo"});
    EXPECT_EQ(made1.status, 1);
    EXPECT_EQ(made1.out, "");
    EXPECT_EQ(made1.err,
              "quavsongs: change 1 made SONGS.DAT: there was no file before it to go back to; "
              "nothing undone\n");
    EXPECT_TRUE(SongFileBytes(dir) == first);
    EXPECT_TRUE(ReadFileBytes(dir.Path() / kLog) == history);
  }
}

// SONGS.DAT a link to a file elsewhere: the history is made beside that
// file, as SONGS.BAK is, and not where the link is, so a change through one
// name is undone and redone through another.
TEST(HistoryTest, AChangeThroughALinkIsRecordedBesideTheFileItLeadsTo) {
  const std::vector<std::vector<std::string>> changes = {
      {"set", "1", "--title", "Through the Link"},
      {"add", "--level", "2", "--title", "Added Through the Link"},
      {"import", "--replace", "../in.csv"},
  };
  for (const std::vector<std::string>& change : changes) {
    SCOPED_TRACE(change[0]);
    TempDir dir;
    std::filesystem::create_directory(dir / "game");
    std::filesystem::create_directory(dir / "work");
    WriteFileBytes(dir / "game" / "SONGS.DAT", Five());
    WriteFileBytes(dir / "in.csv", "level,title\r\n1,Imported\r\n");
    std::filesystem::create_symlink("../game/SONGS.DAT", dir / "work" / "SONGS.DAT");
    const std::string before = ReadFileBytes(dir / "game" / "SONGS.DAT");
    std::vector<std::string> args = {"-C", "work"};
    args.insert(args.end(), change.begin(), change.end());
    const RunResult made = Songs(dir, args);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string after = ReadFileBytes(dir / "game" / "SONGS.DAT");
    ASSERT_NE(after, before);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "work" / "SONGS.DAT"));
    EXPECT_TRUE(std::filesystem::exists(dir / "game" / "SONGS.HIS"));
    EXPECT_FALSE(std::filesystem::exists(dir / "work" / "SONGS.HIS"));
    const RunResult listed = Songs(dir, {"-C", "work", "history", "--format", "jsonl"});
    EXPECT_NE(listed.out.find("\"by\":\"quavsongs " + change[0] + "\""), std::string::npos)
        << listed.out;
    const RunResult undo = Songs(dir, {"-C", "game", "undo"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    EXPECT_TRUE(ReadFileBytes(dir / "game" / "SONGS.DAT") == before);
    const RunResult redo = Songs(dir, {"-C", "work", "redo"});
    ASSERT_EQ(redo.status, 0) << redo.err;
    EXPECT_TRUE(ReadFileBytes(dir / "game" / "SONGS.DAT") == after);
    EXPECT_FALSE(std::filesystem::exists(dir / "work" / "SONGS.HIS"));
  }
}

TEST(HistoryTest, AFileChangedBehindTheHistorysBackIsRefusedAndLeftAlone) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"delete", "3"}).status, 0);
  const std::string byHand = MakeSongFile(kMark, {{.level = '1', .title = "Other"}});
  WriteFileBytes(dir / "SONGS.DAT", byHand);
  const std::string history = ReadFileBytes(dir.Path() / kLog);
  for (const char* step : {"undo", "redo"}) {
    const RunResult run = Songs(dir, {step});
    EXPECT_EQ(run.status, 1) << step;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("not the file the history knows"), std::string::npos) << run.err;
    EXPECT_TRUE(SongFileBytes(dir) == byHand);
    EXPECT_TRUE(ReadFileBytes(dir.Path() / kLog) == history);
  }
  // A change made now is recorded and can be undone, back to the file by hand.
  ASSERT_EQ(Songs(dir, {"set", "1", "--title", "Mine"}).status, 0);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == byHand);
  EXPECT_EQ(Songs(dir, {"undo"}).status, 1);
  EXPECT_TRUE(SongFileBytes(dir) == byHand);
}

// The frame of the history's entries that holds `bytes` (SONGS.HIS, or a file
// in it when it is a folder), with them changed by `change` and the frame's
// own check made again, as a program that wrote a wrong entry well would
// leave it. False when no frame holds them.
bool RewriteEntryBytes(const TempDir& dir, const std::string& bytes,
                       void (*change)(std::string& found)) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path history = dir / "SONGS.HIS";
  if (std::filesystem::is_directory(history)) {
    for (const auto& entry : std::filesystem::directory_iterator(history)) {
      files.push_back(entry.path());
    }
  } else {
    files.push_back(history);
  }
  auto word = [](const std::string& at, std::size_t from, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
      v |= std::uint64_t{static_cast<unsigned char>(at[from + static_cast<std::size_t>(i)])}
           << (8 * i);
    }
    return v;
  };
  for (const std::filesystem::path& file : files) {
    std::string text = ReadFileBytes(file);
    const std::size_t found = text.find(bytes);
    if (found == std::string::npos) continue;
    // Frames from the end of the 24-byte header: magic, meta length, blob
    // length, the meta, its check, the blob.
    for (std::size_t at = 24; at + 16 <= text.size();) {
      const auto meta = static_cast<std::size_t>(word(text, at + 4, 4));
      const auto blob = static_cast<std::size_t>(word(text, at + 8, 8));
      const std::size_t metaAt = at + 16;
      if (found >= metaAt && found + bytes.size() <= metaAt + meta) {
        std::string changed = bytes;
        change(changed);
        text.replace(found, bytes.size(), changed);
        const SongTag tag =
            TagOfBytes({reinterpret_cast<const std::uint8_t*>(text.data() + metaAt), meta});
        for (std::size_t i = 0; i < 8; ++i) {
          text[metaAt + meta + i] = static_cast<char>(tag >> (8 * i));
        }
        WriteFileBytes(file, text);
        return true;
      }
      at = metaAt + meta + 8 + blob;
    }
  }
  return false;
}

// An entry that reads well but gives back a file other than the one it
// names (its record kept changed, its check made anew) makes the undo refuse
// with nothing put in place: SONGS.DAT, the history and the folder as they
// were, no songs.Tmp left.
TEST(HistoryTest, AnUndoWhoseVersionDoesNotComeOutAsItsEntrySaysChangesNothing) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", ManySongs());
  TurnOn(dir);
  const std::string record = ManySongs().substr(200 * kSongRecordSize, kSongRecordSize);
  ASSERT_EQ(Songs(dir, {"set", "200", "--title", "Changed"}).status, 0);
  ASSERT_TRUE(RewriteEntryBytes(dir, record, [](std::string& kept) { kept[5] ^= 0x20; }));
  const std::string after = SongFileBytes(dir);
  const RunResult undo = Songs(dir, {"undo"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_EQ(undo.err,
            "quavsongs: the history cannot give back that version whole; nothing undone\n");
  EXPECT_TRUE(SongFileBytes(dir) == after);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SONGS.DAT", "SONGS.HIS"}));
  const RunResult listed = Songs(dir, {"history"});
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
}

struct DamageCase {
  const char* name;
  std::string (*damage)(const std::string& history);
  const char* said;  // in the one line
};
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedHistoryTest : public ::testing::TestWithParam<DamageCase> {};

// A bad history never stops a change: it is set aside under a name of its
// own, whole, with one line, and a new one takes the change.
TEST_P(DamagedHistoryTest, IsSetAsideAndANewOneBegun) {
  const DamageCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"delete", "2"}).status, 0);
  ASSERT_EQ(Songs(dir, {"delete", "2"}).status, 0);
  const std::string damaged = c.damage(ReadFileBytes(dir.Path() / kLog));
  WriteFileBytes(dir.Path() / kLog, damaged);
  const std::string before = SongFileBytes(dir);
  const RunResult change = Songs(dir, {"set", "1", "--title", "Again"});
  EXPECT_EQ(change.status, 0);
  EXPECT_EQ(change.out, "changed song 1\n");
  EXPECT_EQ(std::count(change.err.begin(), change.err.end(), '\n'), 1) << change.err;
  EXPECT_NE(change.err.find(c.said), std::string::npos) << change.err;
  EXPECT_NE(change.err.find("SONGS.H01"), std::string::npos) << change.err;
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.H01" / "HISTORY.LOG") == damaged);
  // The new history holds the change, and only it.
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == before);
  EXPECT_EQ(Songs(dir, {"undo"}).status, 1);
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedHistoryTest,
                         ::testing::Values(DamageCase{"Foreign",
                                                      [](const std::string&) {
                                                        return std::string("title,level\nA,1\n");
                                                      },
                                                      "not a history"},
                                           DamageCase{"AByteFlippedInTheFirstEntry",
                                                      [](const std::string& h) {
                                                        std::string d = h;
                                                        d[60] = static_cast<char>(d[60] ^ 0x40);
                                                        return d;
                                                      },
                                                      "damaged"},
                                           DamageCase{"ANewerVersion",
                                                      [](const std::string& h) {
                                                        std::string d = h;
                                                        d[8] = 9;
                                                        return d;
                                                      },
                                                      "version"}),
                         [](const ::testing::TestParamInfo<DamageCase>& param) {
                           return param.param.name;
                         });

// A change that leaves every byte as it was has nothing to take back: it is
// not listed, and undo takes back the change before it.
TEST(HistoryTest, AOneSongChangeThatLeavesEveryByteIsNotListed) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"delete", "5"}).status, 0);
  const std::string afterDelete = SongFileBytes(dir);
  for (const std::vector<std::string>& same :
       {std::vector<std::string>{"set", "2", "--title", "Bravo"},
        std::vector<std::string>{"move", "3", "3"}}) {
    const RunResult run = Songs(dir, same);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(SongFileBytes(dir) == afterDelete);
  }
  const RunResult listed = Songs(dir, {"history", "--format", "jsonl"});
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
  const RunResult undone = Songs(dir, {"undo"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(undone.out.substr(0, 25), "undid 1: deleted song 5 \"") << undone.out;
  EXPECT_TRUE(SongFileBytes(dir) == Five());
  // In a file numbered out of place the same set renumbers it: that is kept.
  WriteFileBytes(dir / "SONGS.DAT", Misnumbered());
  ASSERT_EQ(Songs(dir, {"set", "2", "--title", "Bravo"}).status, 0);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == Misnumbered());
}

// check reports a damaged history and leaves it; repair sets it aside, even
// when SONGS.DAT needs nothing.
TEST(HistoryTest, CheckReportsADamagedHistoryAndRepairSetsItAside) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  // A file where the history's folder should be is no history of this
  // program's: it goes aside as any foreign one.
  WriteFileBytes(dir / "SONGS.HIS", "not a history at all");
  const RunResult check = Songs(dir, {"check"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "SONGS.HIS is damaged (it is a file, not the folder a history is); the next change "
            "sets it aside\nSONGS.DAT: 5 songs, 1 problem\n");
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.HIS") == "not a history at all");
  const RunResult repair = Songs(dir, {"repair"});
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_EQ(repair.err,
            "quavsongs: SONGS.HIS is damaged (it is a file, not the folder a history is); it is "
            "set aside as SONGS.H01 and a new history is begun\n");
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.H01") == "not a history at all");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "SONGS.HIS"));
  EXPECT_TRUE(SongFileBytes(dir) == Five());
  EXPECT_EQ(Songs(dir, {"check"}).status, 0);
  // The new history records the next change.
  ASSERT_EQ(Songs(dir, {"delete", "1"}).status, 0);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == Five());
}

// With every name for a set-aside history taken, a damaged history still
// does not stop a change: it is made unrecorded, and nothing is deleted.
TEST(HistoryTest, WithEveryNameForASetAsideHistoryTakenTheChangeIsMadeUnrecorded) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  WriteFileBytes(dir / "SONGS.HIS", "not a history at all");
  for (int n = 1; n <= 99; ++n) {
    const std::string name = std::string("SONGS.H") + (n < 10 ? "0" : "") + std::to_string(n);
    WriteFileBytes(dir / name, name);
  }
  const RunResult deleted = Songs(dir, {"delete", "1"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.err,
            "quavsongs: SONGS.HIS is damaged (it is a file, not the folder a history is) and "
            "SONGS.H01 to SONGS.H99 are taken by histories set aside before; this change is not "
            "recorded (remove those no longer wanted, and the next change begins a new history)\n");
  EXPECT_TRUE(SongFileBytes(dir) != Five());
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.HIS") == "not a history at all");
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.H99") == "SONGS.H99");
  // One name freed, and the next change sets the damaged one aside there.
  std::filesystem::remove(dir / "SONGS.H42");
  ASSERT_EQ(Songs(dir, {"delete", "1"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.H42") == "not a history at all");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "SONGS.HIS"));
}

// An entry cut off at the end is what a crash in its write leaves: its
// change never took effect, so it goes, with a line, and the rest stays.
TEST(HistoryTest, AnEntryCutOffAtTheEndIsDroppedAndTheRestKept) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"delete", "2"}).status, 0);
  const std::string one = ReadFileBytes(dir.Path() / kLog);
  const std::string afterOne = SongFileBytes(dir);
  ASSERT_EQ(Songs(dir, {"delete", "2"}).status, 0);
  const std::string two = ReadFileBytes(dir.Path() / kLog);
  // The second entry half written, and SONGS.DAT the file before it.
  WriteFileBytes(dir.Path() / kLog, two.substr(0, one.size() + (two.size() - one.size()) / 2));
  WriteFileBytes(dir / "SONGS.DAT", afterOne);
  const RunResult listed = Songs(dir, {"history"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.err.find("unfinished"), std::string::npos) << listed.err;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == Five());
}

// The two states a crash can leave that the history must settle: an entry
// whose rename never happened, and a song appended whose entry was never
// written.
TEST(HistoryTest, AChangeThatDidNotTakeEffectIsLeftOutAndAnAppendFoundIsListed) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"delete", "2"}).status, 0);
  WriteFileBytes(dir / "SONGS.DAT", Five());  // as if the rename had not happened
  RunResult listed = Songs(dir, {"history", "--format", "jsonl"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "");
  EXPECT_NE(listed.err.find("change 1 did not take effect"), std::string::npos) << listed.err;
  // Numbers are never given twice: the next change is 2.
  ASSERT_EQ(Songs(dir, {"set", "1", "--title", "A"}).status, 0);
  const std::string beforeAppend = SongFileBytes(dir);
  const std::string withSix = MakeSongFile(kMark, [] {
    std::vector<SongFixture> songs = FiveSongs();
    songs[0].title = "A";
    songs.push_back({.level = '3', .title = "Sixth"});
    return songs;
  }());
  ASSERT_EQ(withSix.substr(0, beforeAppend.size()), beforeAppend);
  WriteFileBytes(dir / "SONGS.DAT", withSix);  // an add whose entry a crash kept back
  listed = Songs(dir, {"history", "--format", "jsonl"});
  EXPECT_NE(listed.err.find("change 3 (added song 6) took effect but was not listed"),
            std::string::npos)
      << listed.err;
  EXPECT_NE(listed.out.find("\"id\":3,"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"id\":2,"), std::string::npos) << listed.out;
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == beforeAppend);
}

TEST(HistoryTest, ListsNewestFirstWithUndoneChangesMarked) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"delete", "2"}).status, 0);
  ASSERT_EQ(Songs(dir, {"set", "1", "--title", "A"}).status, 0);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  const RunResult jsonl = Songs(dir, {"history", "--format", "jsonl"});
  ASSERT_EQ(jsonl.status, 0);
  const std::vector<std::string> lines = [&] {
    std::vector<std::string> split;
    std::size_t at = 0;
    for (std::size_t end; (end = jsonl.out.find('\n', at)) != std::string::npos; at = end + 1) {
      split.push_back(jsonl.out.substr(at, end - at));
    }
    return split;
  }();
  ASSERT_EQ(lines.size(), 3u) << jsonl.out;
  EXPECT_EQ(lines[0].rfind("{\"id\":3,\"time\":\"20", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("\"by\":\"quavsongs undo\""), std::string::npos);
  EXPECT_NE(lines[0].find("\"summary\":\"undid 2: "), std::string::npos);
  EXPECT_NE(lines[0].find("\"undone\":false}"), std::string::npos);
  EXPECT_NE(lines[1].find("\"id\":2,"), std::string::npos);
  EXPECT_NE(lines[1].find("\"undone\":true}"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\"undone\":false}"), std::string::npos) << lines[2];
  EXPECT_NE(lines[0].find("Z\",\"by\""), std::string::npos) << "time in UTC: " << lines[0];
  const RunResult text = Songs(dir, {"history", "-n", "2"});
  EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 2) << text.out;
  EXPECT_EQ(text.out.rfind("3  ", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("(undone)\n"), std::string::npos) << text.out;
}

TEST(HistoryTest, ShowPrintsTheSongsAChangeTouched) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"set", "2", "--title", "Brava", "--level", "4"}).status, 0);
  ASSERT_EQ(Songs(dir, {"delete", "4"}).status, 0);
  RunResult show = Songs(dir, {"history", "show", "1"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("--- before 1 (5 songs)\n+++ after 1 (5 songs)\n"
                          "~ 2 level: 2 -> 4\n~ 2 title: \"Bravo\" -> \"Brava\"\n"),
            std::string::npos)
      << show.out;
  show = Songs(dir, {"history", "show", "2"});
  EXPECT_NE(show.out.find("- 4 \"Delta Moon\" level 4 clue \"fourth\" lyrics \"ta\"\n"),
            std::string::npos)
      << show.out;
  EXPECT_EQ(Songs(dir, {"history", "show", "9"}).status, 1);
}

TEST(HistoryTest, OffRecordsNothingAndLimitsPruneTheOldest) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", ManySongs());
  TurnOn(dir);
  const RunResult limit = Songs(dir, {"history", "--keep", "4"});
  EXPECT_EQ(limit.out, "history on: keeps at least 4 changes in at most 64 MiB\n");
  for (int i = 1; i <= 12; ++i) {
    ASSERT_EQ(Songs(dir, {"set", "1", "--title", "T" + std::to_string(i)}).status, 0);
  }
  const RunResult listed = Songs(dir, {"history", "-n", "100"});
  const auto kept = std::count(listed.out.begin(), listed.out.end(), '\n');
  EXPECT_GE(kept, 4) << listed.out;
  EXPECT_LE(kept, 5) << listed.out;
  EXPECT_EQ(listed.out.rfind("12  ", 0), 0u) << listed.out;
  // One-song changes of a 400-song file take about a record each.
  EXPECT_LT(BytesUnder(dir / "SONGS.HIS"), 5u * 1024);
  EXPECT_EQ(Songs(dir, {"history", "--off"}).status, 0);
  const std::string history = ReadFileBytes(dir.Path() / kLog);
  ASSERT_EQ(Songs(dir, {"delete", "1"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir.Path() / kLog) == history);
  const RunResult undo = Songs(dir, {"undo"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("turned off"), std::string::npos) << undo.err;
}

// Undo and redo of one change, over and over, outlive the change's own
// entry: once it is pruned the undo or redo last linked to it gives the way.
TEST(HistoryTest, UndoAndRedoGoOnOnceTheChangeItselfIsPruned) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", ManySongs());
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"history", "--keep", "2"}).status, 0);
  ASSERT_EQ(Songs(dir, {"set", "7", "--title", "Pruned soon"}).status, 0);
  const std::string after = SongFileBytes(dir);
  for (int round = 0; round < 4; ++round) {
    const RunResult undo = Songs(dir, {"undo"});
    ASSERT_EQ(undo.status, 0) << round << ": " << undo.err;
    EXPECT_EQ(undo.out.rfind("undid 1: set song 7", 0), 0u) << undo.out;
    EXPECT_TRUE(SongFileBytes(dir) == ManySongs()) << round;
    const RunResult redo = Songs(dir, {"redo"});
    ASSERT_EQ(redo.status, 0) << round << ": " << redo.err;
    EXPECT_EQ(redo.out.rfind("redid 1: set song 7", 0), 0u) << redo.out;
    EXPECT_TRUE(SongFileBytes(dir) == after) << round;
  }
  const RunResult listed = Songs(dir, {"history", "-n", "100"});
  EXPECT_EQ(listed.out.find("\n1  "), std::string::npos) << "change 1 pruned: " << listed.out;
  EXPECT_NE(listed.out.rfind("1  ", 0), 0u) << listed.out;
}

// Nothing to turn on: the first change in a folder begins SONGS.HIS, from
// whichever front end makes it, and undo takes it back; --off still stops it.
TEST(HistoryTest, IsKeptWithoutBeingTurnedOnAndOffStopsIt) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", Five());
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.HIS"));
  ASSERT_EQ(Songs(dir, {"check"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.HIS")) << "a look is no change";
  ASSERT_EQ(Songs(dir, {"set", "2", "--title", "Kept"}).status, 0);
  const RunResult listed = Songs(dir, {"history"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("quavsongs set"), std::string::npos) << listed.out;
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 1) << listed.out;
  const RunResult undo = Songs(dir, {"undo"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.DAT") == Five());
  ASSERT_EQ(Songs(dir, {"history", "--off"}).status, 0);
  const std::string history = ReadFileBytes(dir.Path() / kLog);
  ASSERT_EQ(Songs(dir, {"delete", "1"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir.Path() / kLog) == history);
}

// Several programs at once: each change is listed once, in the order the
// changes took effect, so undoing them all in turn ends at the file before.
TEST(HistoryTest, ChangesFromSeveralProgramsAtOnceAreEachListedOnceInOrder) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", ManySongs());
  TurnOn(dir);
  constexpr int kPrograms = 4;
  constexpr int kChanges = 5;
  std::vector<std::thread> programs;
  std::atomic<int> failed{0};
  for (int p = 0; p < kPrograms; ++p) {
    programs.emplace_back([&, p] {
      for (int i = 0; i < kChanges; ++i) {
        const std::string song = std::to_string(1 + p * 50 + i);
        const RunResult run =
            i % 2 == 0 ? Songs(dir, {"set", song, "--title", "P" + std::to_string(p)})
                       : Songs(dir, {"add", "--level", "3", "--title", "Q" + std::to_string(p)});
        if (run.status != 0) ++failed;
      }
    });
  }
  for (std::thread& program : programs) program.join();
  ASSERT_EQ(failed.load(), 0);
  const RunResult listed = Songs(dir, {"history", "-n", "100", "--format", "jsonl"});
  for (int id = 1; id <= kPrograms * kChanges; ++id) {
    EXPECT_NE(listed.out.find("{\"id\":" + std::to_string(id) + ","), std::string::npos) << id;
  }
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), kPrograms * kChanges);
  for (int i = 0; i < kPrograms * kChanges; ++i) ASSERT_EQ(Songs(dir, {"undo"}).status, 0) << i;
  EXPECT_TRUE(SongFileBytes(dir) == ManySongs());
}

// The size limit: files held whole are pruned oldest first, the history
// stays under it, and the changes kept can still be undone.
TEST(HistoryTest, TheSizeLimitDropsTheOldestFilesHeldWhole) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", ManySongs());  // 160 KB
  TurnOn(dir);
  ASSERT_EQ(Songs(dir, {"history", "--max-mib", "1"}).status, 0);
  std::vector<std::string> files{SongFileBytes(dir)};
  for (int i = 0; i < 12; ++i) {
    std::string csv = "title,level\n";
    for (int k = 0; k < 400; ++k)
      csv += "Round " + std::to_string(i) + " song " + std::to_string(k) + ",2\n";
    WriteFileBytes(dir / "in.csv", csv);
    ASSERT_EQ(Songs(dir, {"import", "--replace", "--no-backup", "in.csv"}).status, 0);
    files.push_back(SongFileBytes(dir));
    EXPECT_LE(BytesUnder(dir / "SONGS.HIS"), 1024u * 1024u) << "after " << i;
  }
  const RunResult listed = Songs(dir, {"history", "-n", "100"});
  const auto kept = std::count(listed.out.begin(), listed.out.end(), '\n');
  EXPECT_GE(kept, 3) << listed.out;
  EXPECT_LT(kept, 12) << listed.out;
  // Each undo is itself a file held whole and may prune the oldest change
  // kept; every undo that is done gives back the file before, in turn.
  std::size_t undone = 0;
  while (Songs(dir, {"undo"}).status == 0) {
    ++undone;
    ASSERT_LT(undone, files.size());
    EXPECT_TRUE(SongFileBytes(dir) == files[files.size() - 1 - undone]) << undone;
    EXPECT_LE(BytesUnder(dir / "SONGS.HIS"), 1024u * 1024u);
  }
  EXPECT_GE(undone, 2u);
}

struct DiffCase {
  const char* name;
  std::vector<SongFixture> second;
  int status;
  std::string lines;  // after the two lines naming the files
};
void PrintTo(const DiffCase& c, std::ostream* out) { *out << c.name; }

class DiffTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffTest, SaysWhatChangedSongBySong) {
  const DiffCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir / "a.dat", Five());
  WriteFileBytes(dir / "b.dat", MakeSongFile(kMark, c.second));
  const RunResult run = Songs(dir, {"diff", "a.dat", "b.dat"});
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err, "");
  if (c.status == 0) {
    EXPECT_EQ(run.out, "");
  } else {
    const std::size_t body = run.out.find('\n', run.out.find('\n') + 1) + 1;
    EXPECT_EQ(run.out.substr(0, body),
              "--- a.dat (5 songs)\n+++ b.dat (" + std::to_string(c.second.size()) + " songs)\n");
    EXPECT_EQ(run.out.substr(body), c.lines);
  }
}

std::vector<SongFixture> FiveWith(void (*edit)(std::vector<SongFixture>&)) {
  std::vector<SongFixture> songs = FiveSongs();
  edit(songs);
  return songs;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiffTest,
    ::testing::Values(
        DiffCase{"Equal", FiveSongs(), 0, ""},
        DiffCase{"TitleChanged",
                 FiveWith([](std::vector<SongFixture>& s) { s[2].title = "Charlene"; }), 1,
                 "~ 3 title: \"Charlie\" -> \"Charlene\"\n"},
        DiffCase{"Deleted", FiveWith([](std::vector<SongFixture>& s) { s.erase(s.begin() + 1); }),
                 1, "- 2 \"Bravo\" level 2 clue \"Moonlight\" lyrics \"da\"\n"},
        DiffCase{"Added", FiveWith([](std::vector<SongFixture>& s) {
                   s.push_back({.level = '2', .title = "Fox", .clue = "", .lyrics = ""});
                 }),
                 1, "+ 6 \"Fox\" level 2\n"},
        DiffCase{"Moved", FiveWith([](std::vector<SongFixture>& s) {
                   std::rotate(s.begin(), s.begin() + 1, s.begin() + 4);  // Alpha to 4
                 }),
                 1, "> 1 -> 4 \"Alpha\"\n"}),
    [](const ::testing::TestParamInfo<DiffCase>& param) { return param.param.name; });

TEST(DiffTest, AMissingFileIsStatusTwo) {
  TempDir dir;
  WriteFileBytes(dir / "a.dat", Five());
  const RunResult run = Songs(dir, {"diff", "a.dat", "nowhere.dat"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "quavsongs: nowhere.dat: No such file or directory\n");
}

// A git diff driver hands export a copy of the file under a name of its own.
TEST(DiffTest, ExportFromASongFileNamedOnTheCommandLine) {
  TempDir dir;
  WriteFileBytes(dir / "copy.bin", Five());
  const RunResult named = Songs(dir, {"export", "--from", "copy.bin"});
  WriteFileBytes(dir / "SONGS.DAT", Five());
  const RunResult usual = Songs(dir, {"export"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, usual.out);
  EXPECT_NE(named.out.find("Delta Moon"), std::string::npos);
}

}  // namespace
}  // namespace quav::test
