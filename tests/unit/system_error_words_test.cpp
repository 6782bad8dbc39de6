// A failed system call as quavsongs reports it: the location and the
// system's words for its errno, so a full disk and a failing one, both
// quavedit's 101, read differently. In-process through the fault-injecting
// file system, parsed and run as the program runs them; the line is the one
// the program's main writes.

#include <cerrno>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "quavsongs/quavsongs_command.h"
#include "quavsongs/run_time_message.h"
#include "quavsongs/text_sink.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/raised.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/string_source.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;

class SystemErrorWordsTest : public InTempDir {
 protected:
  SystemErrorWordsTest() : files_(SystemFiles()) {
    WriteFileBytes("SONGS.DAT", MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}}));
    WriteFileBytes("new.csv", "level,title\r\n3,Three\r\n");
  }

  // The error the command stops with; none raised fails the test.
  RunTimeError Failure(const std::vector<std::string>& args) {
    const auto parsed = ParseQuavsongsCommand(args);
    StringSource noInput("");
    StringSink out;
    StringSink err;
    return Raised([&] { RunCommand(files_, std::get<Command>(parsed), noInput, out, err); });
  }

  FaultyFileSystem files_;
};

struct Fault {
  std::vector<std::string> args;
  FileCall call;
  long k;  // the k-th call of its kind fails
  int error;
  int code;  // quavedit's, unchanged
  std::string line;
};

TEST_F(SystemErrorWordsTest, EachFailedCallIsSaidInTheSystemsWords) {
  const std::vector<std::string> exportCsv = {"export", "-o", "out.csv"};
  const std::vector<std::string> import = {"import", "new.csv"};
  const std::vector<std::string> set = {"set", "1", "--title", "Uno"};
  const Fault cases[] = {
      {exportCsv, FileCall::kWrite, 1, ENOSPC, 101, "quavsongs: out.csv: No space left on device"},
      {exportCsv, FileCall::kWrite, 1, EIO, 101, "quavsongs: out.csv: Input/output error"},
      {exportCsv, FileCall::kWrite, 1, EDQUOT, 101, "quavsongs: out.csv: Disk quota exceeded"},
      {exportCsv, FileCall::kOpen, 1, EACCES, 5, "quavsongs: SONGS.DAT: Permission denied"},
      {exportCsv, FileCall::kRead, 1, EIO, 100, "quavsongs: SONGS.DAT: Input/output error"},
      {import, FileCall::kWrite, 1, ENOSPC, 101, "quavsongs: songs.Tmp: No space left on device"},
      {import, FileCall::kFsync, 1, EIO, 101, "quavsongs: songs.Tmp: Input/output error"},
      {import, FileCall::kRead, 1, EIO, 100, "quavsongs: new.csv: Input/output error"},
      {set, FileCall::kWrite, 1, ENOSPC, 101, "quavsongs: songs.Tmp: No space left on device"},
      {set, FileCall::kFsync, 1, EIO, 101, "quavsongs: songs.Tmp: Input/output error"},
      {set, FileCall::kRename, 1, EROFS, 5, "quavsongs: songs.Tmp: Read-only file system"},
      {{"show", "1"}, FileCall::kRead, 1, EIO, 100, "quavsongs: SONGS.DAT: Input/output error"},
      {{"check"}, FileCall::kOpen, 1, EMFILE, 4, "quavsongs: SONGS.DAT: Too many open files"},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + FileCallName(c.call) + " " + std::to_string(c.error));
    files_.ClearFaults();
    files_.ResetCounts();
    files_.FailCall(c.call, c.k, c.error);
    const RunTimeError error = Failure(c.args);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.systemError, c.error);
    EXPECT_EQ(RunTimeErrorLine(error), c.line);
  }
}

// The history's own calls, made beside the song file's under the same
// name, are said the same way: a full disk is a full disk wherever it was met.
TEST_F(SystemErrorWordsTest, TheHistorysFailedCallsAreSaidInTheSystemsWords) {
  const std::string songs = ReadFileBytes("SONGS.DAT");
  const std::vector<std::string> set = {"set", "1", "--title", "Uno"};
  // The number among the calls of `kind` of the first about SONGS.HIS.
  const auto firstOnTheHistory = [&](FileCall kind) {
    FaultyFileSystem counting(SystemFiles());
    const auto parsed = ParseQuavsongsCommand(set);
    StringSource noInput("");
    StringSink out;
    StringSink err;
    EXPECT_EQ(RunCommand(counting, std::get<Command>(parsed), noInput, out, err), 0) << err.Text();
    long k = 0;
    for (std::size_t at = 0; at < counting.Trace().size(); ++at) {
      if (counting.Trace()[at] != kind) continue;
      ++k;
      if (counting.Paths()[at].starts_with("SONGS.HIS")) return k;
    }
    ADD_FAILURE() << "no " << FileCallName(kind) << " of SONGS.HIS";
    return k;
  };
  const Fault cases[] = {
      {set, FileCall::kWrite, 0, ENOSPC, 101, "quavsongs: SONGS.DAT: No space left on device"},
      {set, FileCall::kWrite, 0, EDQUOT, 101, "quavsongs: SONGS.DAT: Disk quota exceeded"},
      {set, FileCall::kFsync, 0, EIO, 101, "quavsongs: SONGS.DAT: Input/output error"},
      {set, FileCall::kOpen, 0, EMFILE, 4, "quavsongs: SONGS.DAT: Too many open files"},
      {set, FileCall::kMakeDirectory, 0, EACCES, 5, "quavsongs: SONGS.DAT: Permission denied"},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(std::string(FileCallName(c.call)) + " " + std::to_string(c.error));
    std::filesystem::remove_all("SONGS.HIS");
    WriteFileBytes("SONGS.DAT", songs);
    const long k = firstOnTheHistory(c.call);
    std::filesystem::remove_all("SONGS.HIS");
    WriteFileBytes("SONGS.DAT", songs);
    files_.ClearFaults();
    files_.ResetCounts();
    files_.FailCall(c.call, k, c.error);
    const RunTimeError error = Failure(c.args);
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.systemError, c.error);
    EXPECT_EQ(RunTimeErrorLine(error), c.line);
    EXPECT_EQ(ReadFileBytes("SONGS.DAT"), songs);
  }
}

// A write that stops part-way is said by the errno of the write after it;
// one that makes no progress at all has no errno, and says so plainly.
TEST_F(SystemErrorWordsTest, AShortWriteIsSaidByWhatStoppedIt) {
  struct Case {
    std::size_t bytes;  // the first write's
    int errorAfter;
    std::string line;
  };
  const Case cases[] = {
      {100, ENOSPC, "quavsongs: songs.Tmp: No space left on device"},
      {100, EIO, "quavsongs: songs.Tmp: Input/output error"},
      {0, 0, "quavsongs: songs.Tmp: write failed (nothing could be written)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    files_.ClearFaults();
    files_.ResetCounts();
    files_.ShortenWrite(1, c.bytes, c.errorAfter);
    const RunTimeError error = Failure({"set", "1", "--title", "Uno"});
    EXPECT_EQ(error.code, 101);
    EXPECT_EQ(RunTimeErrorLine(error), c.line);
  }
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), MakeSongFile(kMark, {{'1', "One"}, {'2', "Two"}}));
}

}  // namespace
}  // namespace quav::test
