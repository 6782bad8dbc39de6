// Import writes its songs ahead, into the new file with no name beside
// SONGS.DAT, and falls back to its staging file and a songs.Tmp written anew
// where that file cannot be had or no longer fits: the system refuses an
// unnamed file, or between the start of the import and its lock another
// process added a song, made the missing file, or SONGS.DAT went elsewhere.
// Either way the new SONGS.DAT is the same, byte for byte.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/string_source.h"
#include "tests/support/system_command.h"
#include "tests/support/unnamed_files.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
const char kCsv[] = "title,level,clue,lyrics\nNew One,2,a clue,its lyrics\nNew Two,5,c,l\n";
const std::vector<SongFixture> kOld = {
    {.title = "Old One"}, {.title = "Old Two"}, {.title = "Old Three"}};
const std::vector<SongFixture> kImported = {
    {.level = '2', .title = "New One", .clue = "a clue", .lyrics = "its lyrics"},
    {.level = '5', .title = "New Two", .clue = "c", .lyrics = "l"}};
const SongFixture kAdded{.level = '2', .title = "Added Meanwhile", .clue = "", .lyrics = ""};

std::vector<SongFixture> Joined(std::vector<SongFixture> songs,
                                const std::vector<SongFixture>& more) {
  songs.insert(songs.end(), more.begin(), more.end());
  return songs;
}

bool IsUnnamed(int flags) {
#ifdef O_TMPFILE
  return (flags & O_TMPFILE) == O_TMPFILE;
#else
  (void)flags;
  return false;
#endif
}

// Records which way the import went, refuses the unnamed file with `refusal`
// when asked to, and runs `meanwhile` once the import has made its staging
// and read its input and goes to take the lock to write.
class ImportWatcher final : public ForwardingFileSystem {
 public:
  ImportWatcher() : ForwardingFileSystem(SystemFiles()) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    const bool unnamed = IsUnnamed(flags);
    if (unnamed && refusal != 0) {
      staged_ = true;
      return -refusal;
    }
    const int fd = inner_.Open(path, flags, mode);
    if (fd >= 0 && unnamed) unnamedMade = true;
    if (fd >= 0 && path.find(".quavsongs-import-") != std::string::npos) stagingMade = true;
    if (fd >= 0 && path.ends_with("songs.Tmp") && (flags & O_CREAT) != 0) tempCreated = true;
    staged_ = staged_ || unnamed || stagingMade;
    return fd;
  }
  int LinkOpenFile(int fd, const std::string& to) override {
    ++openFilesLinked;
    return inner_.LinkOpenFile(fd, to);
  }
  int Lock(int fd) override {
    if (staged_ && meanwhile) {
      const auto run = std::move(meanwhile);
      meanwhile = nullptr;
      run();
    }
    return inner_.Lock(fd);
  }

  int refusal = 0;
  std::function<void()> meanwhile;
  bool unnamedMade = false;
  bool stagingMade = false;
  bool tempCreated = false;
  int openFilesLinked = 0;

 private:
  bool staged_ = false;
};

struct Imported {
  int status;
  std::string out;
};

Imported Import(FileSystem& files, bool replace) {
  WriteFileBytes("new.csv", kCsv);
  ImportOptions options;
  options.inputPath = "new.csv";
  options.replace = replace;
  options.markChoice.mark = kMark;
  StringSource noInput("");
  StringSink out;
  StringSink err;
  const int status = ImportSongs(files, options, noInput, out, err);
  EXPECT_EQ(err.Text(), "");
  return {status, out.Text()};
}

// The real quavsongs, run in the current directory as another user of the
// file would run it.
void QuavsongsAdd(std::vector<std::string> more = {}) {
  std::vector<std::string> argv = {QUAVSONGS_BINARY, "add", "--level", "2", "--title",
                                   "Added Meanwhile"};
  argv.insert(argv.end(), more.begin(), more.end());
  const CommandResult added = RunCommand(argv, {{"LC_ALL", "C.UTF-8"}, {"HOME", "."}});
  ASSERT_EQ(added.status, 0) << added.err;
}

struct RefusalCase {
  const char* name;
  int refusal;
  bool replace;
  bool fileThere;
};
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class RefusedUnnamedFileTest : public InTempDir,
                               public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedUnnamedFileTest, TheStagingFileAndANewSongsTmpGiveTheSameFile) {
  const RefusalCase& c = GetParam();
  if (!UnnamedFilesIn(".")) GTEST_SKIP() << "no files without a name here to compare with";
  const std::string before = MakeSongFile(kMark, kOld);
  const auto prepare = [&] {
    std::filesystem::remove("SONGS.DAT");
    std::filesystem::remove("SONGS.BAK");
    if (c.fileThere) WriteFileBytes("SONGS.DAT", before);
  };

  prepare();
  ImportWatcher ahead;
  const Imported wroteAhead = Import(ahead, c.replace);
  ASSERT_EQ(wroteAhead.status, 0);
  EXPECT_TRUE(ahead.unnamedMade);
  EXPECT_EQ(ahead.openFilesLinked, 1);
  EXPECT_FALSE(ahead.stagingMade);
  EXPECT_FALSE(ahead.tempCreated);
  const std::string expected =
      MakeSongFile(kMark, c.replace || !c.fileThere ? kImported : Joined(kOld, kImported));
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), expected);

  prepare();
  ImportWatcher refused;
  refused.refusal = c.refusal;
  const Imported fellBack = Import(refused, c.replace);
  ASSERT_EQ(fellBack.status, 0);
  EXPECT_FALSE(refused.unnamedMade);
  EXPECT_EQ(refused.openFilesLinked, 0);
  EXPECT_TRUE(refused.stagingMade);
  EXPECT_TRUE(refused.tempCreated);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), expected);
  EXPECT_EQ(fellBack.out, wroteAhead.out);
  // Nothing else is left: the staging file had no name once made.
  // Nothing else is left but the history of the import.
  std::set<std::string> left = {"SONGS.DAT", "SONGS.HIS", "new.csv"};
  if (c.replace && c.fileThere) left = {"SONGS.BAK", "SONGS.DAT", "SONGS.HIS", "new.csv"};
  EXPECT_EQ(EntryNames("."), left);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedUnnamedFileTest,
    ::testing::Values(RefusalCase{"AppendNotSupported", EOPNOTSUPP, false, true},
                      RefusalCase{"ReplaceOnAnOlderKernel", EISDIR, true, true},
                      RefusalCase{"CreateInvalid", EINVAL, false, false}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The tests that follow change SONGS.DAT between the start and the lock of
// an import that wrote its songs ahead.
class ImportWrittenAheadTest : public InTempDir {
 protected:
  void SetUp() override {
    if (!UnnamedFilesIn(".")) GTEST_SKIP() << "no files without a name: nothing is written ahead";
  }
};

TEST_F(ImportWrittenAheadTest, ASongAddedBeforeTheLockIsKeptAndTheImportedOnesFollowIt) {
  WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, kOld));
  ImportWatcher files;
  files.meanwhile = [] { QuavsongsAdd(); };
  const Imported done = Import(files, false);
  ASSERT_EQ(done.status, 0);
  EXPECT_EQ(done.out, "imported 2 songs; SONGS.DAT now holds 6 songs\n");
  // Written ahead at 4 and 5, where the added song now is: read back into a
  // new songs.Tmp instead.
  EXPECT_TRUE(files.unnamedMade);
  EXPECT_EQ(files.openFilesLinked, 0);
  EXPECT_TRUE(files.tempCreated);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"),
            MakeSongFile(kMark, Joined(Joined(kOld, {kAdded}), kImported)));
  EXPECT_EQ(EntryNames("."), (std::set<std::string>{"SONGS.DAT", "SONGS.HIS", "new.csv"}));
}

TEST_F(ImportWrittenAheadTest, AReplaceStillUsesTheFileWrittenAheadWhenASongWasAdded) {
  WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, kOld));
  ImportWatcher files;
  files.meanwhile = [] { QuavsongsAdd(); };
  const Imported done = Import(files, true);
  ASSERT_EQ(done.status, 0);
  EXPECT_EQ(done.out.substr(0, done.out.find('\n') + 1),
            "replaced 4 songs with 2; SONGS.DAT now holds 2 songs\n");
  EXPECT_EQ(files.openFilesLinked, 1);
  EXPECT_FALSE(files.tempCreated);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, kImported));
  EXPECT_EQ(ReadFileBytes("SONGS.BAK"), MakeSongFile(kMark, Joined(kOld, {kAdded})));
}

TEST_F(ImportWrittenAheadTest, AFileMadeBeforeTheLockIsAppendedTo) {
  ImportWatcher files;
  files.meanwhile = [] { QuavsongsAdd({"--mark", "77"}); };
  const Imported done = Import(files, false);
  ASSERT_EQ(done.status, 0);
  EXPECT_TRUE(files.unnamedMade);
  EXPECT_EQ(files.openFilesLinked, 0);
  EXPECT_TRUE(files.tempCreated);
  // The header of the file that was made, not the one written ahead.
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(77, Joined({kAdded}, kImported)));
}

TEST_F(ImportWrittenAheadTest, AFileGoneBeforeTheLockIsMadeAnewWithTheMark) {
  WriteFileBytes("SONGS.DAT", MakeSongFile(99, kOld));
  ImportWatcher files;
  files.meanwhile = [] { std::filesystem::remove("SONGS.DAT"); };
  const Imported done = Import(files, false);
  ASSERT_EQ(done.status, 0);
  EXPECT_EQ(files.openFilesLinked, 0);
  EXPECT_TRUE(files.tempCreated);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, kImported));
}

TEST_F(ImportWrittenAheadTest, ALinkLeadingElsewhereBeforeTheLockIsFollowedThere) {
  std::filesystem::create_directories("a");
  std::filesystem::create_directories("b");
  WriteFileBytes("a/real.dat", MakeSongFile(kMark, kOld));
  WriteFileBytes("b/real.dat", MakeSongFile(kMark, kOld));
  std::filesystem::create_symlink("a/real.dat", "SONGS.DAT");
  ImportWatcher files;
  files.meanwhile = [] {
    std::filesystem::remove("SONGS.DAT");
    std::filesystem::create_symlink("b/real.dat", "SONGS.DAT");
  };
  const Imported done = Import(files, true);
  ASSERT_EQ(done.status, 0);
  // Made in a/, where the file then was; rewritten in b/.
  EXPECT_TRUE(files.unnamedMade);
  EXPECT_EQ(files.openFilesLinked, 0);
  EXPECT_TRUE(files.tempCreated);
  EXPECT_EQ(ReadFileBytes("b/real.dat"), MakeSongFile(kMark, kImported));
  EXPECT_EQ(ReadFileBytes("a/real.dat"), MakeSongFile(kMark, kOld));
  EXPECT_EQ(EntryNames("a"), (std::set<std::string>{"real.dat"}));
  EXPECT_TRUE(std::filesystem::is_symlink("SONGS.DAT"));
}

TEST_F(ImportWrittenAheadTest, ARejectedInputLeavesNoFileBehind) {
  WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, kOld));
  WriteFileBytes("bad.csv", "title,level\nFine,2\nBad,9\n");
  ImportWatcher files;
  ImportOptions options;
  options.inputPath = "bad.csv";
  StringSource noInput("");
  StringSink out;
  StringSink err;
  EXPECT_EQ(ImportSongs(files, options, noInput, out, err), 1);
  EXPECT_TRUE(files.unnamedMade);
  EXPECT_EQ(files.openFilesLinked, 0);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, kOld));
  EXPECT_EQ(EntryNames("."), (std::set<std::string>{"SONGS.DAT", "bad.csv"}));
}

}  // namespace
}  // namespace quav::test
