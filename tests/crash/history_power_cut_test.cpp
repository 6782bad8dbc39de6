// A power cut at every file call of a change made with the history kept
// (an add, a one-song change, a delete, an import replacing the songs, an
// undo), on the crash file system: on every disk the cut can leave,
// SONGS.DAT is the old file or the new one and the history agrees with it.
// After a new file the change is listed and undo gives back the old file
// byte for byte; after the old file it is not listed, and undo takes back
// the change before it (with none before it, has nothing to undo). An import replacing most of a
// larger file keeps the file it replaces whole in SONGS.HIS, by a link or, where the file system
// refuses one, a copy: the cut then falls between the kept file's name and
// the entry that holds it too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "quavedit/operations.h"
#include "songfile/song_record.h"
#include "tests/crash/in_process_runs.h"
#include "tests/generator/song_generator.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/scripted_console.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
constexpr int kChoices = 12;
constexpr std::uint64_t kSeed = 0x5EED4157;
const char kImportCsv[] = "title,level\nImported One,2\nImported Two,5\n";

struct HistoryCutCase {
  const char* name;
  std::function<int(FileSystem&)> run;
  // After the new file, this command must give back the file before the run.
  std::vector<std::string> backFromNew;
  std::int32_t songs = 4;    // in the file the history begins with
  bool importFirst = false;  // the change before the run: the import, not a set
  FileRules rules = FileRules::kPosix;
  int linkRefusal = 0;  // every link refused so (0: made)
  // The history lists a change before the run's; without one, the run's is
  // the first it holds.
  bool earlierChange = true;
};
void PrintTo(const HistoryCutCase& c, std::ostream* out) { *out << c.name; }

int AddByKeys(FileSystem& files) {
  ScriptedConsole console("3a clue\r\rCut Title\rlyrics\r\rA");
  Workspace workspace{console, files, kMark, {}};
  AddSong(workspace);
  return 0;
}

std::optional<std::string> Raw(const char* name) {
  if (!std::filesystem::exists(name)) return std::nullopt;
  return ReadFileBytes(name);
}

std::string WholeRecords(std::string file) {
  file.resize(file.size() / kSongRecordSize * kSongRecordSize);
  return file;
}

// The directory before the run: the songs, a history holding one change
// (or, without earlierChange, none). The file before that change, and the
// file after it (the run's old file).
struct Start {
  std::string base;
  std::string before;
};
Start Prepare(const HistoryCutCase& c) {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path());
  }
  Start start;
  start.base = GenerateSongFile(c.songs, kMark);
  WriteFileBytes("SONGS.DAT", start.base);
  WriteFileBytes("new.csv", kImportCsv);
  EXPECT_EQ(QuavsongsInProcess(SystemFiles(), {"history", "--on"}), 0);
  if (!c.earlierChange) {
  } else if (c.importFirst) {
    EXPECT_EQ(ImportNewCsv(SystemFiles(), kMark, true), 0);
  } else {
    EXPECT_EQ(QuavsongsInProcess(SystemFiles(), {"set", "1", "--title", "Base"}), 0);
  }
  start.before = ReadFileBytes("SONGS.DAT");
  return start;
}

CrashFileSystem& Ruled(CrashFileSystem& files, const HistoryCutCase& c) {
  files.RefuseHardLinks(c.linkRefusal);
  return files;
}

class HistoryPowerCutTest : public InTempDir,
                            public ::testing::WithParamInterface<HistoryCutCase> {};

TEST_P(HistoryPowerCutTest, TheHistoryAgreesWithTheFileEveryCutLeaves) {
  const HistoryCutCase& c = GetParam();
  const Start start = Prepare(c);
  long calls = 0;
  {
    CrashFileSystem counting(SystemFiles(), c.rules);
    ASSERT_EQ(c.run(Ruled(counting, c)), 0);
    calls = counting.Calls();
  }
  if (c.songs > 4 && !c.importFirst) {
    ASSERT_TRUE(std::filesystem::exists("SONGS.HIS/00000002.DAT")) << "no file kept whole";
  }
  const std::string after = ReadFileBytes("SONGS.DAT");
  ASSERT_NE(after, start.before);
  int oldFiles = 0;
  int newFiles = 0;
  for (long point = 1; point <= calls + 1; ++point) {
    SCOPED_TRACE("crash at call " + std::to_string(point) + " of " + std::to_string(calls));
    Prepare(c);
    CrashFileSystem files(SystemFiles(), c.rules);
    files.CrashAt(point);
    try {
      c.run(Ruled(files, c));
    } catch (const PowerCut&) {
    }
    std::vector<DiskAfterPowerCut> tried;
    for (int choice = 0; choice < kChoices; ++choice) {
      const DiskAfterPowerCut disk = files.PowerCutDisk(
          kSeed ^ (static_cast<std::uint64_t>(point) << 20) ^ static_cast<std::uint64_t>(choice));
      if (std::find(tried.begin(), tried.end(), disk) != tried.end()) continue;
      tried.push_back(disk);
      SCOPED_TRACE("choice " + std::to_string(choice));
      CrashFileSystem::Restore(disk);
      const std::optional<std::string> raw = Raw("SONGS.DAT");
      ASSERT_TRUE(raw.has_value());
      const std::string found = WholeRecords(*raw);
      const bool isNew = found == after;
      ASSERT_TRUE(isNew || found == start.before) << raw->size() << " bytes";
      if (point > calls) {
        EXPECT_TRUE(isNew) << "the run ended and its file is not there";
      }
      (isNew ? newFiles : oldFiles)++;
      // The way back: from the new file to the old one; from the old file,
      // one change further, since the run's change is not listed, or none.
      const std::vector<std::string> back =
          isNew ? c.backFromNew : std::vector<std::string>{"undo"};
      const bool goesBack = isNew || c.earlierChange;
      const InProcessRun went = QuavsongsInProcessSaying(SystemFiles(), back);
      EXPECT_EQ(went.status, goesBack ? 0 : 1) << back.front() << ": " << went.err;
      // Not "not the file the history knows": the run's change is not listed.
      if (!goesBack) {
        EXPECT_TRUE(went.err.ends_with("quavsongs: nothing to undo\n")) << went.err;
      }
      // A refused undo leaves the file as the cut did, a partial record too.
      const std::string now = ReadFileBytes("SONGS.DAT");
      EXPECT_TRUE(goesBack ? now == (isNew ? start.before : start.base) : now == *raw)
          << back.front() << " after the " << (isNew ? "new" : "old") << " file";
    }
  }
  std::printf("%s: %ld crash points: %d old files, %d new ones\n", c.name, calls + 1, oldFiles,
              newFiles);
  EXPECT_GT(oldFiles, 0);
  EXPECT_GT(newFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HistoryPowerCutTest,
    ::testing::Values(
        HistoryCutCase{"QuaveditAdd", AddByKeys, {"undo"}},
        // The first change the history holds: its entry is written ahead.
        HistoryCutCase{"QuaveditAddAsTheFirstChange",
                       AddByKeys,
                       {"undo"},
                       4,
                       false,
                       FileRules::kPosix,
                       0,
                       false},
        HistoryCutCase{"Set",
                       [](FileSystem& files) {
                         return QuavsongsInProcess(files, {"set", "2", "--title", "Cut"});
                       },
                       {"undo"}},
        HistoryCutCase{"Delete",
                       [](FileSystem& files) {
                         return QuavsongsInProcess(files, {"delete", "3"});
                       },
                       {"undo"}},
        HistoryCutCase{"ImportReplacing",
                       [](FileSystem& files) { return ImportNewCsv(files, kMark, true); },
                       {"undo"}},
        HistoryCutCase{"ImportKeepingTheOldFileByALink",
                       [](FileSystem& files) { return ImportNewCsv(files, kMark, true); },
                       {"undo"},
                       30},
        HistoryCutCase{"ImportKeepingTheOldFileByACopy",
                       [](FileSystem& files) { return ImportNewCsv(files, kMark, true); },
                       {"undo"},
                       30,
                       false,
                       FileRules::kPosix,
                       EPERM},
        HistoryCutCase{"ImportKeepingTheOldFileUnderWindowsRules",
                       [](FileSystem& files) { return ImportNewCsv(files, kMark, true); },
                       {"undo"},
                       30,
                       false,
                       FileRules::kWindows},
        // The undo reads the file kept whole; its redo gives back the import.
        HistoryCutCase{"UndoOfAnImport",
                       [](FileSystem& files) { return QuavsongsInProcess(files, {"undo"}); },
                       {"redo"},
                       30,
                       true},
        // The undo of the change before: its new file is the base, and a
        // redo gives back the file before it.
        HistoryCutCase{"Undo",
                       [](FileSystem& files) { return QuavsongsInProcess(files, {"undo"}); },
                       {"redo"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
