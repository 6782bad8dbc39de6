// check and repair through the real program, on the damaged files quavedit's
// own tests use: the exact lines, the status, and the bytes repair leaves.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "songfile/song_record.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/generator/song_generator.h"
#include "tests/support/damaged_song_files.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

// Runs check, repair and check again on one song file and compares output, exit status and bytes
// with what a table row expects. The builders at the top make both the damaged files and the files
// repair should leave, as a rule with 4242 as the header's number. CheckCase ties a builder to its
// options and results, and one parameterized test runs the rows. Order matters there: the first
// check must leave the bytes alone, since repair then works on the same file. The tests after the
// table use stat to see whether the file was left alone or replaced, which bytes alone cannot
// show.
constexpr std::int32_t kMark = 4242;

std::string Bytes(const SongRecord& record) {
  const RecordBytes bytes = EncodeSongRecord(record);
  // The size is passed because a record can hold zero bytes, such as the high byte of a small
  // number; without it the string would end at the first one.
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::string TwoSongs() { return MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}}); }
// Fixes the mark so that the function fits CheckCase's std::function<std::string()>. The test:: is
// needed: inside the unnamed namespace the plain name finds this function, which takes no
// argument.
std::string TwoSongsAndAPartialRecord() { return test::TwoSongsAndAPartialRecord(kMark); }
std::string HeaderOnly() { return MakeSongFile(kMark, {}); }

std::string LengthBytesAboveCapacity() { return test::LengthBytesAboveCapacity(kMark); }
std::string LengthBytesAtCapacity() {
  std::string file = LengthBytesAboveCapacity();
  // Records are 401 bytes and the header is record 0, so song 1 starts at 401 and song 2 at 802.
  // Within a record the clue's length is at 1, the title's at 162 and the lyrics' at 238. The
  // lengths 200, 255 and 161 become 75, 160 and 160; the text bytes stay as they were.
  file[401 + 162] = 75;
  file[401 + 1] = static_cast<char>(160);
  file[802 + 238] = static_cast<char>(160);
  return file;
}

std::string NumbersOutOfOrder() { return test::NumbersOutOfOrder(kMark); }
// The songs keep their places and get the numbers 1 to 4. The third already had 3, so three are
// renumbered, although the second held a 3 as well: position decides, not which number came first.
std::string NumbersInOrder() {
  return MakeSongFile(kMark, {{'1', "Bravo"}, {'2', "Alpha"}, {'3', "Delta"}, {'5', "Charlie"}});
}

// Level 'X' and number 1234: the game would not take this header.
std::string BadHeader() {
  std::string file = TwoSongs();
  file[0] = 'X';
  // The number is the record's last two bytes, low byte first: 1234 is 0x04D2, so 0xD2 goes to 399
  // and 0x04 to 400.
  file[399] = static_cast<char>(1234 & 0xFF);
  file[400] = static_cast<char>(1234 >> 8);
  return file;
}

std::string LevelOutsideAndMisnumbered() {
  // The 5 is the number stored in the second song, where its position asks for 2. '\x01' is a
  // control byte, which the report shows as 0x01 and not as a quoted character.
  return MakeSongFile(kMark, {{'1', "One"}, {'7', "Seven", "clue", "lyrics", 5}, {'\x01', "Low"}});
}
std::string LevelOutsideRenumbered() {
  return MakeSongFile(kMark, {{'1', "One"}, {'7', "Seven"}, {'\x01', "Low"}});
}

// 32768 songs: one more than a file can number.
std::string OverFull() {
  // Position 32768 does not fit a signed 16-bit number and wraps to -32768. With that number in
  // the last song, the count is the one problem check reports.
  return GenerateSongFile(kMaxSongs, kMark, 9) + Bytes(MakeSong({'2', "One Too Many"}, -32768));
}

// One row of the table: a file, the options given to both commands, and what each command should
// print and return.
struct CheckCase {
  const char* name;
  // A function and not a string, so the bytes are built when the case runs; the file of 32768
  // songs takes about 13 MB.
  std::function<std::string()> file;
  std::vector<std::string> options;  // after the command
  std::string checkOut;
  int checkStatus;
  // Without the backup line, which the test adds when repaired is set.
  std::string repairOut;
  int repairStatus;
  std::function<std::string()> repaired;  // null: unchanged
};
// GoogleTest finds this by its name and prints the case's name in a failure, not the bytes of the
// struct.
void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

const std::string kBackupLine =
    "the old file is kept as SONGS.BAK; to go back: mv SONGS.BAK SONGS.DAT\n";

class CheckRepairTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckRepairTest, ReportsAndMends) {
  const CheckCase& c = GetParam();
  TempDir dir;
  // The config lies there in each case, but is named only by the row with --config. The row with
  // neither option expects the header's number to go unjudged, so a config must not be picked up
  // unasked.
  WriteConfig(dir.Path(), kMark);
  const std::string before = c.file();
  WriteFileBytes(dir / "SONGS.DAT", before);

  std::vector<std::string> args = {"check"};
  args.insert(args.end(), c.options.begin(), c.options.end());
  const RunResult check = RunQuavsongs(dir.Path(), args);
  EXPECT_EQ(check.out, c.checkOut);
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(check.status, c.checkStatus);
  // Compared inside EXPECT_TRUE, so that a failure does not print two whole binary files.
  EXPECT_TRUE(SongFileBytes(dir) == before);

  // Only the command changes; the options of the row go to repair as well.
  args[0] = "repair";
  const RunResult repair = RunQuavsongs(dir.Path(), args);
  // A file rewritten keeps the old one as SONGS.BAK and says so.
  EXPECT_EQ(repair.out, c.repairOut + (c.repaired ? kBackupLine : ""));
  EXPECT_EQ(repair.err, "");
  EXPECT_EQ(repair.status, c.repairStatus);
  const std::string after = SongFileBytes(dir);
  EXPECT_TRUE(after == (c.repaired ? c.repaired() : before)) << after.size() << " bytes";
  // No songs.Tmp may stay behind, whether repair rewrote the file, had nothing to do or refused.
  EXPECT_FALSE(std::filesystem::exists(dir / "songs.Tmp"));
  if (c.repaired) {
    EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == before);
  } else {
    EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.BAK"));
  }

  // What repair leaves, check finds clean unless a level is left as it was.
  args[0] = "check";
  // The options are still in args, so a header remade for mark 1 is judged by mark 1, not 4242.
  // Status 1 also comes back for a header left for want of the mark and for the file with too many
  // songs.
  const RunResult again = RunQuavsongs(dir.Path(), args);
  EXPECT_EQ(again.status, c.repairStatus) << again.out;
}

// The last argument makes the row's name part of the test's name, so names must be unique and hold
// no spaces or punctuation. Check returns 1 when it finds a problem; repair returns 1 when
// something is left unmended, even if it mended the rest.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckRepairTest,
    ::testing::Values(
        CheckCase{"PartialRecord",
                  TwoSongsAndAPartialRecord,
                  {},
                  "record 3: a partial record of 100 bytes at the end\n"
                  "SONGS.DAT: 2 songs, 1 problem\n",
                  1,
                  "dropped the partial record of 100 bytes at the end\n",
                  0,
                  TwoSongs},
        CheckCase{"HeaderOnly",
                  HeaderOnly,
                  {},
                  "SONGS.DAT: 0 songs, no problems\n",
                  0,
                  "SONGS.DAT needs no repair\n",
                  0,
                  nullptr},
        CheckCase{"Clean",
                  TwoSongs,
                  {"--mark", "4242"},
                  "SONGS.DAT: 2 songs, no problems\n",
                  0,
                  "SONGS.DAT needs no repair\n",
                  0,
                  nullptr},
        CheckCase{"LengthBytesAboveCapacity",
                  LengthBytesAboveCapacity,
                  {},
                  "record 1: clue length 255 is above 160\n"
                  "record 1: title length 200 is above 75\n"
                  "record 2: lyrics length 161 is above 160\n"
                  "SONGS.DAT: 2 songs, 3 problems\n",
                  1,
                  "set 3 length bytes above the field's capacity to the capacity\n",
                  0,
                  LengthBytesAtCapacity},
        CheckCase{"NumbersOutOfOrder",
                  NumbersOutOfOrder,
                  {},
                  "record 1: number is 7, expected 1\n"
                  "record 2: number is 3, expected 2\n"
                  "record 4: number is -5, expected 4\n"
                  "SONGS.DAT: 4 songs, 3 problems\n",
                  1,
                  "renumbered 3 songs by position\n",
                  0,
                  NumbersInOrder},
        CheckCase{"BadHeaderWithTheMark",
                  BadHeader,
                  {"--mark", "4242"},
                  "record 0: header level \"X\", expected \"R\"\n"
                  "record 0: number is 1234, expected 4242 for the mark\n"
                  "SONGS.DAT: 2 songs, 2 problems\n",
                  1,
                  "made the header the standard header for mark 4242\n",
                  0,
                  TwoSongs},
        CheckCase{"BadHeaderWithTheConfig",
                  BadHeader,
                  {"--config", "quav.cfg"},
                  "record 0: header level \"X\", expected \"R\"\n"
                  "record 0: number is 1234, expected 4242 for the mark\n"
                  "SONGS.DAT: 2 songs, 2 problems\n",
                  1,
                  "made the header the standard header for mark 4242\n",
                  0,
                  TwoSongs},
        // Without the mark its number cannot be judged, nor the header rebuilt.
        CheckCase{"BadHeaderWithoutTheMark",
                  BadHeader,
                  {},
                  "record 0: header level \"X\", expected \"R\"\n"
                  "SONGS.DAT: 2 songs, 1 problem\n",
                  1,
                  "record 0: header level \"X\", expected \"R\"; left as it is (--mark or "
                  "--config makes it the standard header)\n",
                  1,
                  nullptr},
        CheckCase{"HeaderOfAnotherMark",
                  TwoSongs,
                  {"--mark", "1"},
                  "record 0: number is 4242, expected 1 for the mark\n"
                  "SONGS.DAT: 2 songs, 1 problem\n",
                  1,
                  "made the header the standard header for mark 1\n",
                  0,
                  [] {
                    // Just the header's number differs from TwoSongs; the songs themselves stay
                    // the same.
                    return MakeSongFile(1, {{'1', "One"}, {'2', "Two"}});
                  }},
        // A level is never guessed: the rest is mended, the level reported.
        CheckCase{"LevelOutsideOneToFive",
                  LevelOutsideAndMisnumbered,
                  {},
                  "record 2: number is 5, expected 2\n"
                  "record 2: level \"7\" is not 1 to 5\n"
                  "record 3: level byte 0x01 is not 1 to 5\n"
                  "SONGS.DAT: 3 songs, 3 problems\n",
                  1,
                  "renumbered 1 song by position\n"
                  "record 2: level \"7\" is not 1 to 5; left as it is\n"
                  "record 3: level byte 0x01 is not 1 to 5; left as it is\n",
                  1,
                  LevelOutsideRenumbered},
        CheckCase{"LevelOutsideOnly",
                  LevelOutsideRenumbered,
                  {},
                  "record 2: level \"7\" is not 1 to 5\n"
                  "record 3: level byte 0x01 is not 1 to 5\n"
                  "SONGS.DAT: 3 songs, 2 problems\n",
                  1,
                  "record 2: level \"7\" is not 1 to 5; left as it is\n"
                  "record 3: level byte 0x01 is not 1 to 5; left as it is\n",
                  1,
                  nullptr},
        CheckCase{"MoreThan32767Songs",
                  OverFull,
                  {},
                  "record 32768: more than 32767 songs (the file holds 32768)\n"
                  "SONGS.DAT: 32768 songs, 1 problem\n",
                  1,
                  "SONGS.DAT holds 32768 songs, more than 32767: nothing written; export them, "
                  "shorten the list and import it with --replace\n",
                  1,
                  nullptr}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The word struct is required, because the function stat hides the type of the same name. If the
// call fails, the test is marked failed and goes on with a zeroed result.
struct stat StatOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info;
}

TEST(QuavsongsCheckTest, ReadsAReadOnlyFileAndWritesNothing) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", NumbersOutOfOrder());
  std::filesystem::permissions(
      dir / "SONGS.DAT", std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  const struct stat before = StatOf(dir / "SONGS.DAT");
  const RunResult run = RunQuavsongs(dir.Path(), {"check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  // Takes the summary, which starts at the last "SONGS.DAT" in the output. If the name is missing,
  // substr throws and the test fails.
  EXPECT_EQ(run.out.substr(run.out.rfind("SONGS.DAT")), "SONGS.DAT: 4 songs, 3 problems\n");
  const struct stat after = StatOf(dir / "SONGS.DAT");
  // A file renamed into place would have another inode, and a write in place would move the
  // modification time. This holds even for a run as root, which the read-only permissions would
  // not stop.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(SongFileBytes(dir) == NumbersOutOfOrder());
}

TEST(QuavsongsRepairTest, CleanFileIsNotWritten) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", TwoSongs());
  const struct stat before = StatOf(dir / "SONGS.DAT");
  // With the mark given, the header's number is judged too, and 4242 matches it.
  const RunResult run = RunQuavsongs(dir.Path(), {"repair", "--mark", "4242"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "SONGS.DAT needs no repair\n");
  const struct stat after = StatOf(dir / "SONGS.DAT");
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST(QuavsongsRepairTest, RewritesAnotherInodeKeepingPermissions) {
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", TwoSongsAndAPartialRecord());
  std::filesystem::permissions(dir / "SONGS.DAT", std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_read);
  const struct stat before = StatOf(dir / "SONGS.DAT");
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"repair"}).status, 0);
  const struct stat after = StatOf(dir / "SONGS.DAT");
  EXPECT_NE(after.st_ino, before.st_ino);  // renamed into place, never written over
  // The mask drops the file type bits. 0640 is owner read and write plus group read; a new file
  // left to a umask of 022 would typically get 0644 instead.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace quav::test
