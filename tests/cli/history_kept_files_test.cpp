// The files SONGS.HIS keeps whole, as a user of quavsongs meets them: an
// import replacing the songs keeps the file it replaced beside the log, as
// the second name SONGS.BAK is too; a kept file that is missing or damaged
// makes only that version out of reach, said in one line naming the file,
// with nothing written; a damaged log goes aside with the files it kept.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
const std::filesystem::path kFolder = "SONGS.HIS";
const std::filesystem::path kKept = kFolder / "00000001.DAT";

std::string ManySongs() {
  std::vector<SongFixture> songs;
  for (int i = 1; i <= 300; ++i) {
    songs.push_back({.level = static_cast<char>('1' + i % 5), .title = "Old " + std::to_string(i)});
  }
  return MakeSongFile(kMark, songs);
}

RunResult Songs(const TempDir& dir, std::vector<std::string> args) {
  return RunQuavsongs(dir.Path(), std::move(args));
}

ino_t Inode(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

// The songs replaced by two: change 1 keeps the 300 whole.
void ImportReplacing(const TempDir& dir) {
  WriteFileBytes(dir / "SONGS.DAT", ManySongs());
  WriteFileBytes(dir / "in.csv", "title,level\nNew One,2\nNew Two,3\n");
  const RunResult import = Songs(dir, {"import", "--replace", "in.csv"});
  ASSERT_EQ(import.status, 0) << import.err;
}

TEST(HistoryKeptFilesTest, AnImportKeepsTheFileItReplacedAsASecondNameBesideTheLog) {
  TempDir dir;
  ImportReplacing(dir);
  EXPECT_EQ(EntryNames(dir.Path() / kFolder),
            (std::set<std::string>{"HISTORY.LOG", "00000001.DAT"}));
  EXPECT_TRUE(ReadFileBytes(dir.Path() / kKept) == ManySongs());
  EXPECT_EQ(Inode(dir.Path() / kKept), Inode(dir / "SONGS.BAK"));
  EXPECT_LT(std::filesystem::file_size(dir.Path() / kFolder / "HISTORY.LOG"), 2048u);
  const std::string after = ReadFileBytes(dir / "SONGS.DAT");
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.DAT") == ManySongs());
  // The undo's own entry gives back the two songs it replaced from the 300
  // by a delta of a few records: no file more is kept.
  EXPECT_EQ(EntryNames(dir.Path() / kFolder),
            (std::set<std::string>{"HISTORY.LOG", "00000001.DAT"}));
  ASSERT_EQ(Songs(dir, {"redo"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.DAT") == after);
}

struct KeptDamage {
  const char* name;
  void (*damage)(const std::filesystem::path& kept);
  const char* said;
};
void PrintTo(const KeptDamage& c, std::ostream* out) { *out << c.name; }

class DamagedKeptFileTest : public ::testing::TestWithParam<KeptDamage> {};

TEST_P(DamagedKeptFileTest, ThatVersionIsOutOfReachInOneLineAndNothingIsWritten) {
  const KeptDamage& c = GetParam();
  TempDir dir;
  ImportReplacing(dir);
  ASSERT_EQ(Songs(dir, {"set", "1", "--title", "Later"}).status, 0);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);   // the set: back to the import's file
  std::filesystem::remove(dir / "SONGS.BAK");  // the kept file's other name, for the damage
  c.damage(dir.Path() / kKept);
  const std::string file = ReadFileBytes(dir / "SONGS.DAT");
  const std::string log = ReadFileBytes(dir.Path() / kFolder / "HISTORY.LOG");
  const std::string line =
      "the file before change 1, kept as SONGS.HIS/00000001.DAT, " + std::string(c.said);
  const RunResult undo = Songs(dir, {"undo"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_EQ(undo.out, "");
  EXPECT_EQ(undo.err, "quavsongs: " + line + "; nothing undone\n");
  const RunResult show = Songs(dir, {"history", "show", "1"});
  EXPECT_EQ(show.status, 1);
  EXPECT_EQ(show.err, "quavsongs: " + line + "; change 1 cannot be shown\n");
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.DAT") == file);
  EXPECT_TRUE(ReadFileBytes(dir.Path() / kFolder / "HISTORY.LOG") == log);
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.H01")) << "the log itself is sound";
  // What the log holds besides is still in reach.
  ASSERT_EQ(Songs(dir, {"redo"}).status, 0);
  EXPECT_NE(ReadFileBytes(dir / "SONGS.DAT"), file);
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.DAT") == file);
  const RunResult listed = Songs(dir, {"history"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("import --replace"), std::string::npos) << listed.out;
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedKeptFileTest,
    ::testing::Values(
        KeptDamage{"Missing",
                   [](const std::filesystem::path& kept) { std::filesystem::remove(kept); },
                   "is missing"},
        KeptDamage{"CutShort",
                   [](const std::filesystem::path& kept) {
                     std::filesystem::resize_file(kept, std::filesystem::file_size(kept) - 401);
                   },
                   "is not the length its entry gives"},
        KeptDamage{"AByteChanged",
                   [](const std::filesystem::path& kept) {
                     std::string bytes = ReadFileBytes(kept);
                     bytes[401 * 7 + 3] = static_cast<char>(bytes[401 * 7 + 3] ^ 0x20);
                     WriteFileBytes(kept, bytes);
                   },
                   "is damaged (its check is not the one its entry gives)"}),
    [](const ::testing::TestParamInfo<KeptDamage>& param) { return param.param.name; });

// A damaged log goes aside with the files it kept, as one folder, and a new
// history takes the next change.
TEST(HistoryKeptFilesTest, ADamagedLogIsSetAsideWithItsKeptFiles) {
  TempDir dir;
  ImportReplacing(dir);
  std::string log = ReadFileBytes(dir.Path() / kFolder / "HISTORY.LOG");
  log[60] = static_cast<char>(log[60] ^ 0x40);  // inside the first entry
  WriteFileBytes(dir.Path() / kFolder / "HISTORY.LOG", log);
  const RunResult change = Songs(dir, {"set", "1", "--title", "Again"});
  EXPECT_EQ(change.status, 0);
  EXPECT_EQ(std::count(change.err.begin(), change.err.end(), '\n'), 1) << change.err;
  EXPECT_NE(change.err.find("set aside as SONGS.H01"), std::string::npos) << change.err;
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.H01" / "HISTORY.LOG") == log);
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.H01" / "00000001.DAT") == ManySongs());
  EXPECT_EQ(EntryNames(dir.Path() / kFolder), (std::set<std::string>{"HISTORY.LOG"}));
  ASSERT_EQ(Songs(dir, {"undo"}).status, 0);
  EXPECT_EQ(Songs(dir, {"undo"}).status, 1) << "the new history holds the set alone";
}

}  // namespace
}  // namespace quav::test
