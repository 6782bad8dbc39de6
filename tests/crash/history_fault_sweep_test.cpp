// Every file call of a change made with the history kept, failed in turn,
// and every write cut short by a full disk: the change stops with a
// run-time error or is done, SONGS.DAT is the old file or the new one, and
// the history agrees with it: after the new file undo (after an undo, redo)
// gives back the old one byte for byte; after the old file the change is
// not listed, and undo takes back the change before it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors/run_time_error.h"
#include "quavedit/operations.h"
#include "tests/crash/crash_loops.h"
#include "tests/crash/in_process_runs.h"
#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/scripted_console.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;

struct HistorySweepCase {
  const char* name;
  std::function<int(FileSystem&)> run;
  std::vector<std::string> wayBack;  // after the new file
};
void PrintTo(const HistorySweepCase& c, std::ostream* out) { *out << c.name; }

int Keys(FileSystem& files, void (*operation)(Workspace&), const char* keys) {
  ScriptedConsole console(keys);
  Workspace workspace{console, files, kMark, {}};
  operation(workspace);
  return 0;
}

class HistoryFaultSweepTest : public InTempDir,
                              public ::testing::WithParamInterface<HistorySweepCase> {
 protected:
  // Forty songs, a history holding one change of them.
  void Prepare() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
    WriteFileBytes("SONGS.DAT", base_);
    WriteFileBytes("new.csv", "title,level\nImported One,2\nImported Two,5\n");
    ASSERT_EQ(QuavsongsInProcess(SystemFiles(), {"history", "--on"}), 0);
    ASSERT_EQ(QuavsongsInProcess(SystemFiles(), {"set", "1", "--title", "Before"}), 0);
  }

  std::optional<RunTimeError> Run(FileSystem& files) {
    try {
      GetParam().run(files);
    } catch (const RunTimeError& error) {
      return error;
    }
    return std::nullopt;
  }

  // What the history says now, judged by the way back it gives.
  void Judge(const std::string& where) {
    const std::string now = ReadFileBytes("SONGS.DAT");
    const bool isNew = now == after_;
    ASSERT_TRUE(isNew || now == before_) << where << ": neither the old file nor the new one";
    const std::vector<std::string> back =
        isNew ? GetParam().wayBack : std::vector<std::string>{"undo"};
    EXPECT_EQ(QuavsongsInProcess(SystemFiles(), back), 0) << where;
    EXPECT_TRUE(ReadFileBytes("SONGS.DAT") == (isNew ? before_ : base_))
        << where << ": " << back.front() << " after the " << (isNew ? "new" : "old") << " file";
  }

  std::string base_ = GenerateSongFile(40, kMark);
  std::string before_;
  std::string after_;
};

TEST_P(HistoryFaultSweepTest, EveryFailedCallLeavesAHistoryThatAgreesWithTheFile) {
  const FileCallSweep sweep{[this] { Prepare(); },
                            [this](FileSystem& files) { return Run(files); }};
  Prepare();
  before_ = ReadFileBytes("SONGS.DAT");
  const CleanRun clean = RunCounted(sweep);
  ASSERT_FALSE(clean.error.has_value()) << clean.error->location;
  after_ = ReadFileBytes("SONGS.DAT");
  ASSERT_NE(after_, before_);
  FailEveryCall(sweep, clean, [&](std::size_t at, const std::optional<RunTimeError>&) {
    Judge("call " + std::to_string(at) + " (" + FileCallName(clean.trace[at]) + ") failed");
  });
  CutEveryWrite(sweep, clean, [&](std::size_t, const std::optional<RunTimeError>&) {
    Judge("a write cut short");
  });
}

INSTANTIATE_TEST_SUITE_P(
    Changes, HistoryFaultSweepTest,
    ::testing::Values(
        HistorySweepCase{
            "QuaveditAdd",
            [](FileSystem& files) { return Keys(files, AddSong, "2clue\r\rSwept\rla\r\rA"); },
            {"undo"}},
        HistorySweepCase{"QuaveditDelete",
                         [](FileSystem& files) { return Keys(files, DeleteSong, "7\rY"); },
                         {"undo"}},
        HistorySweepCase{"Set",
                         [](FileSystem& files) {
                           return QuavsongsInProcess(files, {"set", "3", "--title", "Swept"});
                         },
                         {"undo"}},
        HistorySweepCase{"ImportReplacing",
                         [](FileSystem& files) { return ImportNewCsv(files, kMark, true); },
                         {"undo"}},
        HistorySweepCase{"Undo",
                         [](FileSystem& files) { return QuavsongsInProcess(files, {"undo"}); },
                         {"redo"}}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
