// Every file call an add or a delete makes, failed in turn: the operation stops
// with the run-time error the failed call deserves, and SONGS.DAT holds the
// old songs and at most the complete new result, never less. The history,
// kept as it is by default, agrees with the file (history_agreement.h): the
// next quavsongs lists the change exactly when it took effect, and its undo
// gives back the file before it.
//
// The sweep is the one of tests/crash/crash_loops.h: a clean run records the
// calls in order; then, for each of them, a fresh copy of the file is made and
// that one call fails with an errno typical of it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "quavedit/operations.h"
#include "songfile/song_record.h"
#include "tests/crash/crash_loops.h"
#include "tests/crash/history_agreement.h"
#include "tests/crash/in_process_runs.h"
#include "tests/generator/song_generator.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/scripted_console.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
const char kAddKeys[] = "2clue one\rclue two\rFault Title\rlyrics one\rlyrics two\rA";

enum class Operation { kAdd, kDelete };

struct SweepCase {
  const char* name;
  Operation operation;
  std::int32_t songs;  // in SONGS.DAT before; -1: no file
  const char* keys;
  HistoryBefore history;
};
void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

// The run-time error code the k-th call of `clean`'s trace must stop with;
// nullopt for the directory searches, which the file services may get round,
// and for the close of the history's file once its bytes are synced, which
// the history gets round too (nothing it wrote can be lost by then).
std::optional<int> ExpectedCode(const CleanRun& clean, std::size_t at) {
  const std::vector<FileCall>& trace = clean.trace;
  if (trace[at] == FileCall::kClose && at > 0 && trace[at - 1] == FileCall::kFsync &&
      clean.paths[at].starts_with("SONGS.HIS")) {
    return std::nullopt;
  }
  switch (trace[at]) {
    case FileCall::kOpen: return 4;  // too many open files
    case FileCall::kRead: return 100;
    case FileCall::kWrite:
    case FileCall::kFsync: return 101;
    case FileCall::kSeek:  // the read or write it was made for decides
      return at + 1 < trace.size() && trace[at + 1] == FileCall::kRead ? 100 : 101;
    case FileCall::kRename: return 17;  // not the same device
    case FileCall::kFstat:
    case FileCall::kClose:
    case FileCall::kUnlink:
    case FileCall::kLock: return 5;  // access denied, DOS's word for the rest
    case FileCall::kListDirectory:
    case FileCall::kLstat:
    case FileCall::kFchmod: return std::nullopt;  // kept where the file system allows
    default: return 5;
  }
}

class FaultSweepTest : public InTempDir, public ::testing::WithParamInterface<SweepCase> {
 protected:
  // The song file of the case, and the history as the case has it.
  void Prepare() {
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      std::filesystem::remove_all(entry.path());
    }
    PrepareSongFileAndHistory(GetParam().history, base_);
  }

  // Runs the operation; the error it stopped with, if any.
  std::optional<RunTimeError> Run(FileSystem& files) {
    ScriptedConsole console(GetParam().keys);
    Workspace workspace{console, files, kMark, {}};
    try {
      if (GetParam().operation == Operation::kAdd) {
        AddSong(workspace);
      } else {
        DeleteSong(workspace);
      }
    } catch (const RunTimeError& error) {
      return error;
    }
    return std::nullopt;
  }

  // What SONGS.DAT may hold after a failure: the old file (or none) up to the
  // call that commits the new one, the new one after it.
  bool Acceptable(const std::optional<std::string>& now, bool committed) const {
    return now == (committed ? after_ : before_);
  }

  static std::optional<std::string> SongFile() {
    if (!std::filesystem::exists("SONGS.DAT")) return std::nullopt;
    return ReadFileBytes("SONGS.DAT");
  }

  // What the history says after a run that left `now`, against what it says
  // after no change or after the clean run; a file neither is told already.
  void JudgeHistory(const std::optional<std::string>& now) const {
    if (now != before_ && now != after_) return;
    ExpectTheSameHistory(ListAndUndo(), now == after_ ? made_ : old_, now == after_);
  }

  std::optional<std::string> base_;  // before the earlier change, if any
  std::optional<std::string> before_;
  std::optional<std::string> after_;
  HistoryOutcome old_;   // after no change
  HistoryOutcome made_;  // after the clean run
};

std::string Describe(const std::optional<std::string>& file) {
  return "SONGS.DAT " + (file ? std::to_string(file->size()) + " bytes" : std::string("missing"));
}

TEST_P(FaultSweepTest, EveryFailedCallStopsWithItsCodeAndLosesNothing) {
  const SweepCase& c = GetParam();
  if (c.songs >= 0) base_ = GenerateSongFile(c.songs, kMark);
  const FileCallSweep sweep{[this] { Prepare(); },
                            [this](FileSystem& files) { return Run(files); }};
  Prepare();
  before_ = SongFile();
  old_ = ListAndUndo();

  const CleanRun clean = RunCounted(sweep);
  ASSERT_EQ(clean.error, std::nullopt);
  const std::vector<FileCall>& trace = clean.trace;
  RecordProperty("failed_calls", static_cast<int>(trace.size()));
  RecordProperty("shortened_writes", static_cast<int>(clean.writes));
  after_ = SongFile();
  ASSERT_TRUE(after_.has_value());
  ASSERT_NE(after_, before_);
  made_ = ListAndUndo();
  ExpectTheWayBack(c.history, {base_, before_, after_}, old_, made_);
  if (HasFailure()) return;

  // The call after which the new file stands: the song's write for an add, the
  // link for an add that creates the file, the rename for a delete. A failure
  // of it or before it leaves the old file; the history's own calls come
  // after it.
  const FileCall committing = c.operation == Operation::kDelete ? FileCall::kRename
                              : before_                         ? FileCall::kWrite
                                                                : FileCall::kLink;
  const std::optional<std::size_t> commitAt = LastCallOn(clean, committing, "SONGS.DAT");
  ASSERT_TRUE(commitAt.has_value());

  const std::string operationName = c.operation == Operation::kAdd ? "AddSong, " : "DeleteSong, ";
  FailEveryCall(sweep, clean, [&](std::size_t at, const std::optional<RunTimeError>& error) {
    const std::optional<std::string> now = SongFile();
    const std::optional<int> code = ExpectedCode(clean, at);
    if (error) {
      if (code) {
        EXPECT_EQ(error->code, *code) << error->location;
      }
      EXPECT_EQ(error->location.rfind(operationName, 0), 0u) << error->location;
      EXPECT_TRUE(Acceptable(now, at > *commitAt)) << Describe(now);
    } else {
      // Only a search the file services get round may pass unreported, and
      // then the result is complete.
      EXPECT_FALSE(code.has_value()) << "no run-time error";
      EXPECT_TRUE(now == after_) << Describe(now);
    }
    JudgeHistory(now);
  });

  // A write that gets part of its bytes out before the disk fills leaves no
  // partial record behind: cut before the song is written whole, the old
  // file; cut in the history's entry after it, the new one.
  CutEveryWrite(sweep, clean, [&](std::size_t at, const std::optional<RunTimeError>& error) {
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 101);
    const std::optional<std::string> now = SongFile();
    EXPECT_TRUE(Acceptable(now, at > *commitAt)) << Describe(now);
    JudgeHistory(now);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FaultSweepTest,
    ::testing::Values(
        // The first change a history holds, as after the history came in.
        SweepCase{"AddToAFileOf3000", Operation::kAdd, 3000, kAddKeys, HistoryBefore::kEmpty},
        // Added after a change the history lists, which names the file as it is.
        SweepCase{"AddAfterAChange", Operation::kAdd, 3000, kAddKeys, HistoryBefore::kOneChange},
        SweepCase{"AddCreatingTheFile", Operation::kAdd, -1, kAddKeys, HistoryBefore::kEmpty},
        SweepCase{"DeleteFromAFileOf3000", Operation::kDelete, 3000, "1500\rY",
                  HistoryBefore::kOneChange},
        SweepCase{"DeleteTheOnlySong", Operation::kDelete, 1, "1\rY", HistoryBefore::kEmpty},
        // With the history turned off every call left is the song file's own.
        SweepCase{"AddWithTheHistoryOff", Operation::kAdd, 3000, kAddKeys, HistoryBefore::kOff}),
    [](const auto& instance) { return std::string(instance.param.name); });

}  // namespace
}  // namespace quav::test
