// A power cut at every file call of an add, a delete, an import (appending
// and replacing), a repair and a change of one song (replace, insert, move,
// delete), simulated on a crash file system (tests/support/crash_file_system.h):
// at each crash point the run stops, and many disks that the cut could leave
// are built from seeded choices (unsynced writes lost, applied or torn,
// unsynced directory changes done or not). On every one the next run finds
// SONGS.DAT as the complete old file or the complete new one, and a cut after
// the operation has finished leaves the new one. Where a replace or a repair
// keeps SONGS.BAK it is the old file whole, or absent before the end. An add
// after the cut then works on what it finds as it would on a clean copy of
// that file.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "interchange/byte_source.h"
#include "quavedit/operations.h"
#include "quavsongs/subcommands.h"
#include "quavsongs/text_sink.h"
#include "songfile/song_record.h"
#include "tests/crash/in_process_runs.h"
#include "tests/generator/song_generator.h"
#include "tests/support/crash_file_system.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/no_unnamed_files.h"
#include "tests/support/scripted_console.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/unnamed_files.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
constexpr int kChoices = 50;  // disks built at each crash point
constexpr std::uint64_t kSeed = 0xC0FFEE11;
const char kAddKeys[] = "3a clue\rits second line\rCut Title\rlyrics\rmore lyrics\rA";
const char kImportCsv[] =
    "title,level,clue,lyrics\n"
    "Imported One,2,a clue,its lyrics\n"
    "Imported Two,5,another clue,more lyrics\n";

using SongFileBytes = std::optional<std::string>;  // none: no SONGS.DAT

struct PowerCutCase {
  const char* name;
  std::function<int(FileSystem&)> run;  // the exit status
  std::function<SongFileBytes()> before;
  // An append may leave part of its record behind a cut, which every reader
  // ignores; a file put in place whole never has one.
  bool partialTailPossible;
  // A replace or a repair: SONGS.BAK, where a disk has it, is the old file.
  bool keepsBackup = false;
  // An import that writes its songs ahead into the new file with no name.
  bool writesAhead = false;
  // The directory's rules: under Windows's no file without a name, no
  // replacing an open file, and a removed open file keeps its name.
  FileRules rules = FileRules::kPosix;
};
void PrintTo(const PowerCutCase& c, std::ostream* out) { *out << c.name; }

int RunKeys(FileSystem& files, void (*operation)(Workspace&), const char* keys) {
  ScriptedConsole console(keys);
  Workspace workspace{console, files, kMark, {}};
  operation(workspace);
  return 0;
}

int Import(FileSystem& files) { return ImportNewCsv(files, kMark); }
int ImportReplacing(FileSystem& files) { return ImportNewCsv(files, kMark, true); }
// Where the system has no files without a name: the songs are staged.
int ImportStaged(FileSystem& files) {
  NoUnnamedFiles refusing(files);
  return ImportNewCsv(refusing, kMark);
}
int ImportReplacingStaged(FileSystem& files) {
  NoUnnamedFiles refusing(files);
  return ImportNewCsv(refusing, kMark, true);
}
int Repair(FileSystem& files) { return RepairSongFile(files); }

// The directory as the operation finds it: SONGS.DAT (or none) and the songs
// an import reads.
void Prepare(const SongFileBytes& songFile) {
  std::vector<std::filesystem::path> old;
  for (const auto& entry : std::filesystem::directory_iterator(".")) old.push_back(entry.path());
  for (const auto& path : old) std::filesystem::remove_all(path);
  if (songFile) WriteFileBytes("SONGS.DAT", *songFile);
  WriteFileBytes("new.csv", kImportCsv);
}

SongFileBytes NoFile() { return std::nullopt; }
SongFileBytes SongsOf(std::int32_t songs) { return GenerateSongFile(songs, kMark); }
SongFileBytes MisnumberedSongs() { return MisnumberedSixSongs(kMark); }

SongFileBytes RawFile(const char* name) {
  if (!std::filesystem::exists(name)) return std::nullopt;
  return ReadFileBytes(name);
}

SongFileBytes RawSongFile() { return RawFile("SONGS.DAT"); }

// The file as the programs read it: whole records only.
SongFileBytes WholeRecords(SongFileBytes file) {
  if (file) file->resize(file->size() / kSongRecordSize * kSongRecordSize);
  return file;
}

std::string Describe(const SongFileBytes& file) {
  return file ? std::to_string(file->size()) + " bytes" : std::string("no SONGS.DAT");
}

// SONGS.DAT after an add on a clean copy of `songFile`, through a file system
// that keeps nothing from the real disk's syncs.
SongFileBytes AfterNextAdd(const SongFileBytes& songFile, FileRules rules) {
  Prepare(songFile);
  CrashFileSystem files(SystemFiles(), rules);
  RunKeys(files, AddSong, kAddKeys);
  return RawSongFile();
}

class PowerCutTest : public InTempDir, public ::testing::WithParamInterface<PowerCutCase> {};

TEST_P(PowerCutTest, EveryCrashPointLeavesTheOldFileOrTheNewOne) {
  const PowerCutCase& c = GetParam();
  const SongFileBytes before = c.before();
  const bool writesAhead = c.writesAhead && UnnamedFilesIn(".") && c.rules == FileRules::kPosix;

  Prepare(before);
  long calls = 0;
  {
    CrashFileSystem counting(SystemFiles(), c.rules);
    FaultyFileSystem kinds(counting);
    ASSERT_EQ(c.run(kinds), 0);
    calls = counting.Calls();
    // The way the case means to test is the way the run went.
    EXPECT_EQ(kinds.Calls(FileCall::kLinkOpenFile), writesAhead ? 1 : 0);
  }
  const SongFileBytes after = RawSongFile();
  ASSERT_TRUE(after.has_value());
  ASSERT_NE(after, before);
  const SongFileBytes nextAfterOld = AfterNextAdd(before, c.rules);
  const SongFileBytes nextAfterNew = AfterNextAdd(after, c.rules);

  int oldFiles = 0;
  int newFiles = 0;
  int partialTails = 0;
  int pointsWithBoth = 0;
  int disksTried = 0;
  // The last crash point lies after the operation's last call: what it
  // reported done must all be on the disk.
  for (long point = 1; point <= calls + 1; ++point) {
    SCOPED_TRACE("crash at call " + std::to_string(point) + " of " + std::to_string(calls));
    Prepare(before);
    CrashFileSystem files(SystemFiles(), c.rules);
    files.CrashAt(point);
    bool cut = false;
    try {
      EXPECT_EQ(c.run(files), 0);
    } catch (const PowerCut&) {
      cut = true;
    }
    ASSERT_EQ(cut, point <= calls);

    bool sawOld = false;
    bool sawNew = false;
    std::vector<DiskAfterPowerCut> tried;
    for (int choice = 0; choice < kChoices; ++choice) {
      SCOPED_TRACE("choice " + std::to_string(choice));
      const DiskAfterPowerCut disk = files.PowerCutDisk(
          kSeed ^ (static_cast<std::uint64_t>(point) << 20) ^ static_cast<std::uint64_t>(choice));
      CrashFileSystem::Restore(disk);
      const SongFileBytes raw = RawSongFile();
      const SongFileBytes found = WholeRecords(raw);
      // The backup never holds anything but the old file, and once the
      // operation has ended it holds that.
      const SongFileBytes backup = RawFile("SONGS.BAK");
      if (c.keepsBackup && point > calls) {
        EXPECT_EQ(backup, before) << "no whole backup after the operation ended";
      } else if (backup) {
        EXPECT_TRUE(c.keepsBackup && backup == before) << "SONGS.BAK of " << Describe(backup);
      }
      if (writesAhead) {
        // The file written ahead has a name only once it is whole: a
        // songs.Tmp left behind is the new file, and nothing else is there
        // but the history (whether it agrees is checked below).
        const SongFileBytes temp = RawFile("songs.Tmp");
        if (temp) {
          EXPECT_EQ(temp, after) << "songs.Tmp of " << Describe(temp);
        }
        for (const auto& [name, file] : disk.names) {
          EXPECT_TRUE(name == "SONGS.DAT" || name == "SONGS.BAK" || name == "songs.Tmp" ||
                      name == "new.csv" || name.starts_with("SONGS.HIS/"))
              << "a stray " << name;
        }
      }
      if (raw != found) {
        ++partialTails;
        EXPECT_TRUE(c.partialTailPossible) << "a partial record behind " << Describe(found);
      }
      if (found == before && point <= calls) {
        ++oldFiles;
        sawOld = true;
      } else if (found == after) {
        ++newFiles;
        sawNew = true;
      } else if (point > calls) {
        ADD_FAILURE() << "a cut after the operation ended left " << Describe(raw)
                      << ", not the new file (" << Describe(after) << ")";
        continue;
      } else {
        ADD_FAILURE() << Describe(raw) << " is neither the old file (" << Describe(before)
                      << ") nor the new one (" << Describe(after) << ")";
        continue;
      }
      // The next run: an add on each different disk works as on a clean copy.
      if (std::find(tried.begin(), tried.end(), disk) != tried.end()) continue;
      tried.push_back(disk);
      ++disksTried;
      CrashFileSystem next(SystemFiles(), c.rules);
      RunKeys(next, AddSong, kAddKeys);
      EXPECT_EQ(RawSongFile(), found == after ? nextAfterNew : nextAfterOld)
          << "the next add after " << Describe(raw);
      // The history, begun by the cut run or by the next one, agrees with
      // the file the cut left: undoing the next add gives it back. (Where
      // the cut left no SONGS.DAT there is no file for an undo to give back.)
      if (found) {
        EXPECT_EQ(QuavsongsInProcess(SystemFiles(), {"undo"}), 0) << "undo after " << Describe(raw);
        EXPECT_EQ(WholeRecords(RawSongFile()), found)
            << "undo of the next add after " << Describe(raw);
      }
    }
    if (sawOld && sawNew) ++pointsWithBoth;
  }
  std::printf(
      "%s: %ld crash points x %d choices: %d old files, %d new ones (%d with a partial "
      "record behind), %d different disks, %d points that can leave either\n",
      c.name, calls + 1, kChoices, oldFiles, newFiles, partialTails, disksTried, pointsWithBoth);
  RecordProperty("crash_points", static_cast<int>(calls + 1));
  RecordProperty("choices", kChoices);
  // Some cut must have lost what a later one kept, or the disks built show
  // nothing of what a power cut can do.
  EXPECT_GT(pointsWithBoth, 0);
}

std::vector<PowerCutCase> Operations() {
  return {PowerCutCase{"AddCreatingTheFile",
                       [](FileSystem& files) { return RunKeys(files, AddSong, kAddKeys); }, NoFile,
                       false},
          PowerCutCase{"AddToAFileOf4",
                       [](FileSystem& files) { return RunKeys(files, AddSong, kAddKeys); },
                       [] { return SongsOf(4); }, true},
          PowerCutCase{"DeleteFromAFileOf8",
                       [](FileSystem& files) { return RunKeys(files, DeleteSong, "4\rY"); },
                       [] { return SongsOf(8); }, false},
          PowerCutCase{"DeleteTheOnlySong",
                       [](FileSystem& files) { return RunKeys(files, DeleteSong, "1\rY"); },
                       [] { return SongsOf(1); }, false},
          PowerCutCase{"ImportCreatingTheFile", Import, NoFile, false, false, true},
          PowerCutCase{"ImportIntoAFileOf4", Import, [] { return SongsOf(4); }, false, false, true},
          PowerCutCase{"ImportReplacingAFileOf4", ImportReplacing, [] { return SongsOf(4); }, false,
                       true, true},
          PowerCutCase{"ImportCreatingTheFileStaged", ImportStaged, NoFile, false},
          PowerCutCase{"ImportIntoAFileOf4Staged", ImportStaged, [] { return SongsOf(4); }, false},
          PowerCutCase{"ImportReplacingAFileOf4Staged", ImportReplacingStaged,
                       [] { return SongsOf(4); }, false, true},
          PowerCutCase{"RepairAMisnumberedSong", Repair, MisnumberedSongs, false, true},
          PowerCutCase{"ReplaceSong2Of4",
                       [](FileSystem& files) {
                         return QuavsongsInProcess(files, {"set", "2", "--title", "Cut"});
                       },
                       [] { return SongsOf(4); }, false},
          PowerCutCase{"InsertAtSong2Of4", [](FileSystem& files) { return InsertSong(files, 2); },
                       [] { return SongsOf(4); }, false},
          PowerCutCase{"MoveSong4To1",
                       [](FileSystem& files) {
                         return QuavsongsInProcess(files, {"move", "4", "1"});
                       },
                       [] { return SongsOf(4); }, false},
          PowerCutCase{"DeleteSong3Of4",
                       [](FileSystem& files) {
                         return QuavsongsInProcess(files, {"delete", "3"});
                       },
                       [] { return SongsOf(4); }, false}};
}

// The same under Windows's rules, where every import stages its songs.
std::vector<PowerCutCase> UnderWindowsRules() {
  std::vector<PowerCutCase> cases;
  for (PowerCutCase c : Operations()) {
    if (std::string_view(c.name).ends_with("Staged")) continue;
    c.rules = FileRules::kWindows;
    cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, PowerCutTest, ::testing::ValuesIn(Operations()),
                         [](const auto& instance) { return std::string(instance.param.name); });
INSTANTIATE_TEST_SUITE_P(WindowsRules, PowerCutTest, ::testing::ValuesIn(UnderWindowsRules()),
                         [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
