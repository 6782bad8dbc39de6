// Every file call a quavsongs import or repair, and a change of one song
// (replace, insert, move, delete), makes, failed in turn: the run stops with a
// run-time error (which the program turns into its one line and status 1),
// and SONGS.DAT is the complete old file up to the call that puts the new one
// in place, the complete new one after it. The history, kept as it is by
// default, agrees with the file (history_agreement.h): the next quavsongs
// lists the change exactly when it took effect, and its undo gives back the
// file before it.
//
// The sweep is the one of tests/crash/crash_loops.h: a clean run records the
// calls in order; then, for each of them, the directory is set up afresh and
// that one call fails with an errno typical of it. Writes cut short by a full
// disk are tried the same way.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "interchange/byte_source.h"
#include "platform/errors/run_time_error.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"
#include "tests/crash/crash_loops.h"
#include "tests/crash/history_agreement.h"
#include "tests/crash/in_process_runs.h"
#include "tests/generator/song_generator.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/no_unnamed_files.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/unnamed_files.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;

std::string ImportCsv() {
  std::string csv = "title,level,clue,lyrics\n";
  // Enough songs that the staging and the new file take several writes each.
  for (int i = 1; i <= 4000; ++i) {
    csv += "Imported " + std::to_string(i) + "," + std::to_string(1 + i % 5) + ",a clue,lyrics\n";
  }
  return csv;
}

int Import(FileSystem& files, bool replace) { return ImportNewCsv(files, kMark, replace); }
int ImportStaged(FileSystem& files, bool replace) {
  NoUnnamedFiles refusing(files);
  return ImportNewCsv(refusing, kMark, replace);
}
int Repair(FileSystem& files) { return RepairSongFile(files, kMark); }

SongFileBytes Songs3000() { return GenerateSongFile(3000, kMark); }

// 3000 songs with the tenth misnumbered and a partial record at the end.
SongFileBytes Damaged() {
  std::string bytes = GenerateSongFile(3000, kMark);
  bytes[10 * kSongRecordSize + kNumberOffset] = 77;
  bytes += std::string(100, 'x');
  return bytes;
}

// The way an import keeps its songs: written ahead into the new file with no
// name (where the system has such files), or in its staging file and read
// back into songs.Tmp, as every other whole-file change writes songs.Tmp.
enum class NewFile { kWrittenAhead, kStaged, kWrittenUnderTheLock };

struct SweepCase {
  const char* name;
  std::function<int(FileSystem&)> run;
  std::function<SongFileBytes()> before;
  FileCall committing;  // the call after which the new file stands
  NewFile newFile = NewFile::kWrittenUnderTheLock;
  // Under Windows's rules every import stages (no files without a name).
  FileRules rules = FileRules::kPosix;
  // An empty history, as a user's first change meets it, unless said.
  HistoryBefore history = HistoryBefore::kEmpty;
};
void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

// Calls the file services may get round without failing the run: keeping the
// permissions, the directory listing a case-insensitive lookup falls back
// from to the name as spelled, and the last closes, of the input and of the
// staging file, whose data nobody reads after them (the new file's close
// comes after its fsync, which is what makes it durable). And the history's
// look at the new file's inode and time, kept only to spare the next add a
// read of the file: without it that add reads it.
bool MayPassUnreported(FileCall kind, const std::string& path) {
  return kind == FileCall::kFchmod || kind == FileCall::kListDirectory ||
         kind == FileCall::kClose || (kind == FileCall::kLstat && path == "songs.Tmp");
}

class BulkFaultSweepTest : public InTempDir, public ::testing::WithParamInterface<SweepCase> {
 protected:
  void Prepare() {
    std::vector<std::filesystem::path> old;
    for (const auto& entry : std::filesystem::directory_iterator(".")) old.push_back(entry.path());
    for (const auto& path : old) std::filesystem::remove_all(path);
    PrepareSongFileAndHistory(GetParam().history, base_);
    WriteFileBytes("new.csv", csv_);
  }

  // The directory as the case finds it, with what the history says of it
  // before the change.
  void PrepareFirst() {
    base_ = GetParam().before();
    Prepare();
    before_ = Now();
    old_ = ListAndUndo();
  }

  // What the history says after a run that left `now`, against what it says
  // after no change or after the clean run; a file neither is told already.
  void JudgeHistory(const SongFileBytes& now) const {
    if (now != before_ && now != after_) return;
    ExpectTheSameHistory(ListAndUndo(), now == after_ ? made_ : old_, now == after_);
  }

  // The run-time error the run stopped with, if any.
  std::optional<RunTimeError> Run(FileSystem& files) {
    try {
      EXPECT_EQ(GetParam().run(files), 0);
    } catch (const RunTimeError& error) {
      return error;
    } catch (const BulkFailure& failure) {
      ADD_FAILURE() << "not a run-time error: " << failure.what;
      return RunTimeError{0, failure.what};
    }
    return std::nullopt;
  }

  static SongFileBytes Now() {
    if (!std::filesystem::exists("SONGS.DAT")) return std::nullopt;
    return ReadFileBytes("SONGS.DAT");
  }

  std::string csv_ = ImportCsv();
  SongFileBytes base_;  // before the earlier change, if any
  SongFileBytes before_;
  SongFileBytes after_;
  HistoryOutcome old_;   // after no change
  HistoryOutcome made_;  // after the clean run
};

// Names a failed run leaves beside SONGS.DAT, its backup and the input. An
// import written ahead leaves none: its file had no name until it was
// complete, and loses it again when it cannot be put in place. songs.Tmp
// written under the lock stays behind as it always has, and so does the
// staging file whose removal right after it was made failed.
std::vector<std::string> StrayNames(NewFile newFile) {
  std::vector<std::string> stray;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name == "SONGS.DAT" || name == "SONGS.BAK" || name == "new.csv") continue;
    if (name == "SONGS.HIS") continue;  // the history
    if (newFile != NewFile::kWrittenAhead && name == "songs.Tmp") continue;
    if (newFile == NewFile::kStaged && name.starts_with(".quavsongs-import-")) continue;
    stray.push_back(name);
  }
  return stray;
}

std::string Describe(const SongFileBytes& file) {
  return "SONGS.DAT " + (file ? std::to_string(file->size()) + " bytes" : std::string("missing"));
}

TEST_P(BulkFaultSweepTest, EveryFailedCallStopsAndLeavesTheOldFileOrTheNewOne) {
  const SweepCase& c = GetParam();
  // Where the file system gives no files without a name the import stages.
  const NewFile way = c.newFile == NewFile::kWrittenAhead &&
                              (!UnnamedFilesIn(".") || c.rules == FileRules::kWindows)
                          ? NewFile::kStaged
                          : c.newFile;
  PrepareFirst();
  const FileCallSweep sweep{[this] { Prepare(); }, [this](FileSystem& files) { return Run(files); },
                            c.rules};

  const CleanRun clean = RunCounted(sweep);
  ASSERT_EQ(clean.error, std::nullopt);
  const std::vector<FileCall>& trace = clean.trace;
  after_ = Now();
  ASSERT_TRUE(after_.has_value());
  ASSERT_NE(after_, before_);
  made_ = ListAndUndo();
  ExpectTheWayBack(c.history, {base_, before_, after_}, old_, made_);
  if (HasFailure()) return;
  // The history's own calls, before the song file's rename and after it,
  // pass by.
  const std::optional<std::size_t> commitAt = LastCallOn(clean, c.committing, "SONGS.DAT");
  ASSERT_TRUE(commitAt.has_value());
  // The way the case means to test is the way the run went.
  const auto namedOpenFiles = std::count(trace.begin(), trace.end(), FileCall::kLinkOpenFile);
  EXPECT_EQ(namedOpenFiles, way == NewFile::kWrittenAhead ? 1 : 0);
  EXPECT_EQ(StrayNames(NewFile::kWrittenAhead), std::vector<std::string>{});

  FailEveryCall(sweep, clean, [&](std::size_t at, const std::optional<RunTimeError>& error) {
    const SongFileBytes now = Now();
    EXPECT_EQ(StrayNames(way), std::vector<std::string>{});
    if (error) {
      EXPECT_NE(error->code, 0);
      EXPECT_TRUE(now == (at > *commitAt ? after_ : before_)) << Describe(now);
    } else {
      EXPECT_TRUE(MayPassUnreported(trace[at], clean.paths[at]))
          << "no run-time error (" << clean.paths[at] << ")";
      EXPECT_TRUE(now == after_) << Describe(now);
    }
    JudgeHistory(now);
  });

  CutEveryWrite(sweep, clean, [&](std::size_t at, const std::optional<RunTimeError>& error) {
    EXPECT_EQ(StrayNames(way), std::vector<std::string>{});
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 101);
    const SongFileBytes now = Now();
    EXPECT_TRUE(now == (at > *commitAt ? after_ : before_)) << Describe(now);
    JudgeHistory(now);
  });
}

int Quavsongs(FileSystem& files, std::vector<std::string> args) {
  return QuavsongsInProcess(files, args);
}

// A change listed before the swept one, which must stay listed as it was and
// be the one undo takes back after the old file, is given to one change of
// each way its entry holds the file before: the songs it kept (an append),
// the file whole (a replacement of all songs) and the records it changed;
// to every case it would more than double the sweep's time, most of it
// under the sanitizers.
std::vector<SweepCase> Operations() {
  return {
      SweepCase{"ImportAppendingTo3000", [](FileSystem& f) { return Import(f, false); }, Songs3000,
                FileCall::kRename, NewFile::kWrittenAhead, FileRules::kPosix,
                HistoryBefore::kOneChange},
      SweepCase{"ImportReplacing3000", [](FileSystem& f) { return Import(f, true); }, Songs3000,
                FileCall::kRename, NewFile::kWrittenAhead},
      SweepCase{"ImportCreatingTheFile", [](FileSystem& f) { return Import(f, false); },
                [] { return SongFileBytes(); }, FileCall::kLink, NewFile::kWrittenAhead},
      SweepCase{"ImportAppendingTo3000Staged", [](FileSystem& f) { return ImportStaged(f, false); },
                Songs3000, FileCall::kRename, NewFile::kStaged},
      SweepCase{"ImportReplacing3000Staged", [](FileSystem& f) { return ImportStaged(f, true); },
                Songs3000, FileCall::kRename, NewFile::kStaged, FileRules::kPosix,
                HistoryBefore::kOneChange},
      SweepCase{"ImportCreatingTheFileStaged", [](FileSystem& f) { return ImportStaged(f, false); },
                [] { return SongFileBytes(); }, FileCall::kLink, NewFile::kStaged},
      // (A change before the repair would drop the partial record.)
      SweepCase{"RepairOf3000", Repair, Damaged, FileCall::kRename},
      SweepCase{"ReplaceSong1500Of3000",
                [](FileSystem& f) {
                  return Quavsongs(f, {"set", "1500", "--title", "Set"});
                },
                Songs3000, FileCall::kRename, NewFile::kWrittenUnderTheLock, FileRules::kPosix,
                HistoryBefore::kOneChange},
      SweepCase{"InsertAtSong2Of3000", [](FileSystem& f) { return InsertSong(f, 2); }, Songs3000,
                FileCall::kRename},
      SweepCase{"MoveSong1To3000",
                [](FileSystem& f) {
                  return Quavsongs(f, {"move", "1", "3000"});
                },
                Songs3000, FileCall::kRename},
      SweepCase{"DeleteSong1500Of3000",
                [](FileSystem& f) {
                  return Quavsongs(f, {"delete", "1500"});
                },
                Songs3000, FileCall::kRename},
      // With the history turned off every call left is the song file's own.
      SweepCase{"ReplaceSong1500WithTheHistoryOff",
                [](FileSystem& f) {
                  return Quavsongs(f, {"set", "1500", "--title", "Set"});
                },
                Songs3000, FileCall::kRename, NewFile::kWrittenUnderTheLock, FileRules::kPosix,
                HistoryBefore::kOff}};
}

// The same under Windows's rules, where every import stages its songs.
std::vector<SweepCase> UnderWindowsRules() {
  std::vector<SweepCase> cases;
  for (SweepCase c : Operations()) {
    if (std::string_view(c.name).ends_with("Staged")) continue;
    c.rules = FileRules::kWindows;
    cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, BulkFaultSweepTest, ::testing::ValuesIn(Operations()),
                         [](const auto& instance) { return std::string(instance.param.name); });
INSTANTIATE_TEST_SUITE_P(WindowsRules, BulkFaultSweepTest, ::testing::ValuesIn(UnderWindowsRules()),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Another program (the game) holds SONGS.DAT open, refusing its
// replacement, under Windows's rules: each operation stops with the sharing
// violation, which the program words as "open in another program", and
// leaves SONGS.DAT as it was with nothing beside it, no songs.Tmp nor a
// staging file; and so does each run in which one more file call fails.
class HeldSongFileTest : public BulkFaultSweepTest {};

TEST_P(HeldSongFileTest, TheChangeStopsAndLeavesNothingBehind) {
  const SweepCase& c = GetParam();
  PrepareFirst();
  ASSERT_TRUE(before_.has_value());
  const FileCallSweep sweep{[this] { Prepare(); }, [this](FileSystem& files) { return Run(files); },
                            FileRules::kWindows, true};
  const CleanRun held = RunCounted(sweep);
  ASSERT_TRUE(held.error.has_value());
  EXPECT_EQ(held.error->code, kSharingViolation) << held.error->location;
  EXPECT_TRUE(Now() == before_) << Describe(Now());
  EXPECT_EQ(StrayNames(NewFile::kWrittenAhead), std::vector<std::string>{});
  // The refused change is not listed, and undo takes back the one before.
  JudgeHistory(Now());

  FailEveryCall(sweep, held, [&](std::size_t, const std::optional<RunTimeError>& error) {
    EXPECT_TRUE(error.has_value());
    EXPECT_TRUE(Now() == before_) << Describe(Now());
    EXPECT_EQ(StrayNames(c.newFile == NewFile::kWrittenAhead ? NewFile::kStaged : c.newFile),
              std::vector<std::string>{});
    JudgeHistory(Now());
  });
}

std::vector<SweepCase> WithASongFile() {
  std::vector<SweepCase> cases;
  for (const SweepCase& c : UnderWindowsRules()) {
    if (c.before()) cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(WindowsRules, HeldSongFileTest, ::testing::ValuesIn(WithASongFile()),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
