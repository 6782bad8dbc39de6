/*
 * Checks RecordFile, which reads and writes fixed-size records by number through buffers. Most
 * tests put numbered records in a file, run a sequence of seeks, reads and writes, and compare the
 * bytes on disk with what NumberedFile builds. Wrapped file systems stand in for SystemFiles() to
 * count calls, record them or make one fail. Since small writes wait in a buffer, their faults
 * surface at Sync or Close, as a RunTimeError with a code and the given location.
 */
#include "platform/files/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/in_temp_dir.h"
#include "tests/support/raised.h"
#include "tests/support/record_files.h"

namespace quav::test {
namespace {

constexpr std::size_t kSize = 401;
using Record = std::array<std::uint8_t, kSize>;
const std::string kWhere = "Test, SONGS.DAT";

// A record whose every byte tells which record it is.
Record Numbered(std::int64_t n) {
  Record record;
  for (std::size_t i = 0; i < kSize; ++i) {
    // Record 0 starts 0, 1, 2 and record 1 starts 7, 8, 9. The pattern comes round again only
    // after 251 records, so a record misplaced by fewer than that is noticed.
    record[i] = static_cast<std::uint8_t>((static_cast<std::size_t>(n) * 7 + i) % 251);
  }
  return record;
}

std::string Bytes(const Record& record) { return {record.begin(), record.end()}; }

std::string NumberedFile(std::int64_t records) {
  std::string bytes;
  for (std::int64_t n = 0; n < records; ++n) bytes += Bytes(Numbered(n));
  return bytes;
}

class RecordFileTest : public InTempDir {};

TEST_F(RecordFileTest, APassOverThirtyThousandRecordsIsAHandfulOfCalls) {
  constexpr std::int64_t kRecords = 30000;
  // Injects no fault here; it only counts the calls that pass through it.
  FaultyFileSystem counting(SystemFiles());
  {
    RecordFile file(counting, kSize, kWhere);
    file.CreateFresh("SONGS.DAT");
    for (std::int64_t n = 0; n < kRecords; ++n) file.Write(Numbered(n));
    EXPECT_EQ(file.Size(), kRecords);  // buffered records count
    file.Close();
  }
  // 30000 records of 401 bytes are 12,030,000 bytes, so 16 writes allow no less than about 750 KB
  // each on average. The count is taken after Close so that the last flush is in it.
  EXPECT_LE(counting.Calls(FileCall::kWrite), 16);
  ASSERT_EQ(std::filesystem::file_size("SONGS.DAT"), kRecords * kSize);

  // Starts the count again so that the limits below cover only the reading pass.
  counting.ResetCounts();
  RecordFile file(counting, kSize, kWhere);
  OpenExisting(file, counting, "SONGS.DAT");
  EXPECT_EQ(file.Size(), kRecords);
  Record record;
  for (std::int64_t n = 0; n < kRecords; ++n) {
    ASSERT_LT(file.Position(), file.Size());
    file.Read(record);
    ASSERT_EQ(record, Numbered(n)) << n;
  }
  EXPECT_EQ(file.Position(), file.Size());
  EXPECT_LE(counting.Calls(FileCall::kRead), 32);
  // Position and Size are asked before every record, so this limit also shows that they answer
  // from memory instead of going to the file system 30000 times.
  EXPECT_LE(counting.Calls(FileCall::kAny), 40);
  const RunTimeError error = Raised([&] { file.Read(record); });
  EXPECT_EQ(error.code, 100);
  EXPECT_EQ(error.location, kWhere);
}

// The ranges a file's writes were handed to the disk in, as asked.
class WritebackRecorder final : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  void StartWriteback(int fd, long long offset, long long length) override {
    // Noted first and then passed on, so the real writeback still takes place.
    ranges.emplace_back(offset, length);
    ForwardingFileSystem::StartWriteback(fd, offset, length);
  }
  std::vector<std::pair<long long, long long>> ranges;
};

TEST_F(RecordFileTest, EachFlushOfAFileToBeSyncedIsHandedToTheDiskButNotAScratchFiles) {
  // 6000 records of 401 bytes come to 2,406,000 bytes, enough for two full buffers and a
  // remainder, hence at least three ranges.
  constexpr std::int64_t kRecords = 6000;  // a little over two write buffers
  WritebackRecorder synced(SystemFiles());
  {
    RecordFile file(synced, kSize, kWhere);
    file.CreateFresh("SONGS.DAT");
    for (std::int64_t n = 0; n < kRecords; ++n) file.Write(Numbered(n));
    file.Sync();
    file.Close();
  }
  // One range a flush, one after another from the start to the end.
  ASSERT_GE(synced.ranges.size(), 3u);
  // Each range must begin where the one before ended. With the check on the final value, this
  // rules out gaps, overlaps and an unreported tail.
  long long next = 0;
  for (const auto& [offset, length] : synced.ranges) {
    EXPECT_EQ(offset, next);
    EXPECT_GT(length, 0);
    next = offset + length;
  }
  EXPECT_EQ(next, kRecords * static_cast<long long>(kSize));
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), NumberedFile(kRecords));

  WritebackRecorder scratch(SystemFiles());
  {
    RecordFile file(scratch, kSize, kWhere);
    // Marked before the file is created, so that none of its flushes starts writeback.
    file.MarkScratch();
    file.CreateFresh("scratch.tmp");
    for (std::int64_t n = 0; n < kRecords; ++n) file.Write(Numbered(n));
    file.Close();
  }
  EXPECT_TRUE(scratch.ranges.empty());
  EXPECT_EQ(ReadFileBytes("scratch.tmp"), NumberedFile(kRecords));
}

TEST_F(RecordFileTest, APartialTailIsNotARecordAndTheNextAppendCoversIt) {
  // Two records take 802 bytes and the tail brings the file to 902. Size counts whole records
  // only, so 902 / 401 gives 2.
  WriteFileBytes("SONGS.DAT", NumberedFile(2) + std::string(100, '\x55'));
  RecordFile file(SystemFiles(), kSize, kWhere);
  OpenExisting(file, SystemFiles(), "SONGS.DAT");
  EXPECT_EQ(file.Size(), 2);
  Record record;
  file.Seek(2);
  EXPECT_EQ(file.Position(), file.Size());
  // There are 100 bytes at this position, but a part of a record counts as past the end and is not
  // handed out.
  EXPECT_EQ(Raised([&] { file.Read(record); }).code, 100);

  // Seeks again so that the write does not depend on where the failed read left the position.
  file.Seek(2);
  file.Write(Numbered(2));
  EXPECT_EQ(file.Size(), 3);
  file.Close();
  // Record 2 fills bytes 802 to 1202, so it covers the whole tail and nothing of it is left
  // behind.
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), NumberedFile(3));
}

TEST_F(RecordFileTest, ReadingAnEmptyFileOrBeforeTheStartIsPastTheEnd) {
  WriteFileBytes("SONGS.DAT", "");
  RecordFile file(SystemFiles(), kSize, kWhere);
  OpenExisting(file, SystemFiles(), "SONGS.DAT");
  Record record;
  EXPECT_EQ(file.Position(), file.Size());
  EXPECT_EQ(Raised([&] { file.Read(record); }).code, 100);
  // Seeking before the start is accepted; it is the read that raises the error.
  file.Seek(-1);
  EXPECT_EQ(Raised([&] { file.Read(record); }).code, 100);
}

TEST_F(RecordFileTest, ABufferedWriteIsSeenByTheNextReadOfThatRecord) {
  WriteFileBytes("SONGS.DAT", NumberedFile(5));
  RecordFile file(SystemFiles(), kSize, kWhere);
  OpenExisting(file, SystemFiles(), "SONGS.DAT");
  Record record;
  file.Read(record);  // the whole file is in the read buffer now
  file.Seek(2);
  // The read buffer still holds the old record 2. Unless this write updates or drops that copy,
  // the next read would return stale data.
  file.Write(Numbered(40));
  file.Seek(2);
  file.Read(record);
  EXPECT_EQ(record, Numbered(40));
  // Reading goes on to record 3, which must come back unchanged although its neighbour was just
  // replaced.
  file.Read(record);
  EXPECT_EQ(record, Numbered(3));
  EXPECT_EQ(file.Position(), 4);
  file.Close();
  const std::string expected =
      NumberedFile(2) + Bytes(Numbered(40)) + Bytes(Numbered(3)) + Bytes(Numbered(4));
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), expected);
}

// One way for a write to go wrong. shortBytes decides the kind: a negative value makes the call
// fail with error, and zero or more makes it take that many bytes, with error applying to the call
// after it.
struct WriteFault {
  const char* name;
  int error;        // for the write (or the one after a short one)
  long shortBytes;  // -1: the write fails outright
};

class RecordFileWriteFaultTest : public RecordFileTest,
                                 public ::testing::WithParamInterface<WriteFault> {};

TEST_P(RecordFileWriteFaultTest, CutsTheFileBackAndRaisesWriteFault) {
  const WriteFault& fault = GetParam();
  const std::string before = NumberedFile(2);
  WriteFileBytes("SONGS.DAT", before);
  FaultyFileSystem files(SystemFiles());
  if (fault.shortBytes < 0) {
    files.FailCall(FileCall::kWrite, 1, fault.error);
  } else {
    // With 0 bytes and no error the write reports no progress. The row NothingWritten expects this
    // to end as a write fault, not in endless retries.
    files.ShortenWrite(1, static_cast<std::size_t>(fault.shortBytes), fault.error);
  }
  RecordFile file(files, kSize, kWhere);
  OpenExisting(file, files, "SONGS.DAT");
  file.Seek(2);
  // Both records wait in the buffer and go out in one flush of 802 bytes at Close. In the row
  // ShortThenNoSpace 500 of them arrive, one whole record and 99 bytes of the next, and the file
  // has to be cut from 1302 bytes back to 802.
  file.Write(Numbered(2));
  file.Write(Numbered(3));
  const RunTimeError error = Raised([&] { file.Close(); });
  EXPECT_TRUE(files.Injected());
  EXPECT_EQ(error.code, 101);
  EXPECT_EQ(error.location, kWhere);
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), before);
}

// The underlying error makes no difference to the caller: each row must end in code 101 with the
// old file intact.
INSTANTIATE_TEST_SUITE_P(Faults, RecordFileWriteFaultTest,
                         ::testing::Values(WriteFault{"NoSpace", ENOSPC, -1},
                                           WriteFault{"Io", EIO, -1},
                                           WriteFault{"TooBig", EFBIG, -1},
                                           WriteFault{"Quota", EDQUOT, -1},
                                           WriteFault{"ShortThenNoSpace", ENOSPC, 500},
                                           WriteFault{"NothingWritten", 0, 0}),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(RecordFileTest, AShortWriteThatGoesOnIsCompleted) {
  FaultyFileSystem files(SystemFiles());
  // The first write takes 123 of the 1203 bytes and no error follows, so the remaining 1080 must
  // be written from where it stopped.
  files.ShortenWrite(1, 123, 0);
  RecordFile file(files, kSize, kWhere);
  file.CreateFresh("SONGS.DAT");
  for (int n = 0; n < 3; ++n) file.Write(Numbered(n));
  file.Close();
  EXPECT_TRUE(files.Injected());
  EXPECT_EQ(ReadFileBytes("SONGS.DAT"), NumberedFile(3));
}

// An append fails at each of its calls in turn: the file is left as it was or
// with the whole new record, and the code is the one for that kind of call.
TEST_F(RecordFileTest, AnAppendFailingAtAnyCallLeavesOldOrNewFile) {
  const std::string before = NumberedFile(2);
  const std::string after = NumberedFile(3);
  // The calls under test, kept in one lambda so that the clean run and each failing run make the
  // same sequence.
  auto append = [](FileSystem& files) {
    RecordFile file(files, kSize, kWhere);
    OpenExisting(file, files, "SONGS.DAT");
    file.Seek(file.Size());
    file.Write(Numbered(2));
    file.Sync();
    file.Close();
  };
  WriteFileBytes("SONGS.DAT", before);
  FaultyFileSystem counting(SystemFiles());
  // A run without faults gives the list of calls, which sets how many failing runs follow and what
  // kind of call each one hits.
  append(counting);
  ASSERT_EQ(ReadFileBytes("SONGS.DAT"), after);
  const std::vector<FileCall> calls = counting.Trace();
  ASSERT_GE(calls.size(), 5u);

  // FailCall counts from 1 and the trace from 0, hence calls[k - 1].
  for (std::size_t k = 1; k <= calls.size(); ++k) {
    SCOPED_TRACE(std::string("call ") + std::to_string(k) + ", " + FileCallName(calls[k - 1]));
    WriteFileBytes("SONGS.DAT", before);
    FaultyFileSystem files(SystemFiles());
    files.FailCall(FileCall::kAny, static_cast<long>(k), EIO);
    // Stays 0 if the append finishes without an error, as it must when only the directory listing
    // fails.
    int code = 0;
    try {
      append(files);
    } catch (const RunTimeError& error) {
      code = error.code;
      EXPECT_EQ(error.location, kWhere);
    }
    const std::string now = ReadFileBytes("SONGS.DAT");
    EXPECT_TRUE(now == before || now == after) << now.size();
    // Up to and including the write, a failure must leave the old file. By the time of fsync and
    // close the record has been written, so for those only the code is checked here, and the
    // old-or-new check above covers the contents.
    switch (calls[k - 1]) {
      case FileCall::kListDirectory:  // the name is then taken as given
        EXPECT_EQ(code, 0);
        EXPECT_EQ(now, after);
        break;
      case FileCall::kOpen:
      case FileCall::kFstat:
        EXPECT_EQ(code, 5);
        EXPECT_EQ(now, before);
        break;
      case FileCall::kSeek:
      case FileCall::kWrite:
        EXPECT_EQ(code, 101);
        EXPECT_EQ(now, before);
        break;
      case FileCall::kFsync: EXPECT_EQ(code, 101); break;
      case FileCall::kClose: EXPECT_EQ(code, 5); break;
      // A new kind of call in the append lands here, and needs its own expected code before the
      // test passes again.
      default: ADD_FAILURE() << "unexpected call";
    }
  }
}

TEST_F(RecordFileTest, FsyncFailureIsAWriteFault) {
  FaultyFileSystem files(SystemFiles());
  files.FailCall(FileCall::kFsync, 1, EIO);
  RecordFile file(files, kSize, kWhere);
  file.CreateFresh("SONGS.DAT");
  file.Write(Numbered(0));
  EXPECT_EQ(Raised([&] { file.Sync(); }).code, 101);
}

TEST_F(RecordFileTest, OpenResolvesTheNameIgnoringCaseExactSpellingFirst) {
  WriteFileBytes("songs.dat", NumberedFile(1));
  {
    RecordFile file(SystemFiles(), kSize, kWhere);
    OpenExisting(file, SystemFiles(), "SONGS.DAT");
    // The name asked for differs only in case, and NameOnDisk gives the spelling found in the
    // directory.
    EXPECT_EQ(file.NameOnDisk(), "songs.dat");
    Record record;
    file.Read(record);
    EXPECT_EQ(record, Numbered(0));
    file.Close();
  }
  // Now both spellings exist, which takes a case-sensitive file system. The files hold two records
  // and one, so Size tells which was opened.
  WriteFileBytes("SONGS.DAT", NumberedFile(2));
  RecordFile file(SystemFiles(), kSize, kWhere);
  OpenExisting(file, SystemFiles(), "SONGS.DAT");
  EXPECT_EQ(file.NameOnDisk(), "SONGS.DAT");
  EXPECT_EQ(file.Size(), 2);
  file.Close();
  // The same object may open another file once it has been closed.
  OpenExisting(file, SystemFiles(), "songs.dat");
  EXPECT_EQ(file.Size(), 1);
  file.Close();
}

TEST_F(RecordFileTest, OpenFailuresGiveTheDosCode) {
  RecordFile file(SystemFiles(), kSize, kWhere);
  EXPECT_EQ(Raised([&] { OpenExisting(file, SystemFiles(), "SONGS.DAT"); }).code, 2);
  // The directory is found although its case differs, so the code changes from 2, not found, to 5,
  // access denied.
  std::filesystem::create_directory("Songs.dat");
  const RunTimeError error = Raised([&] { OpenExisting(file, SystemFiles(), "SONGS.DAT"); });
  EXPECT_EQ(error.code, 5);
  EXPECT_EQ(error.location, kWhere);
}

TEST_F(RecordFileTest, AReadOnlyFileCannotBeOpenedForReadingAndWriting) {
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  WriteFileBytes("SONGS.DAT", NumberedFile(1));
  std::filesystem::permissions("SONGS.DAT", std::filesystem::perms::owner_read);
  RecordFile file(SystemFiles(), kSize, kWhere);
  EXPECT_EQ(Raised([&] { OpenExisting(file, SystemFiles(), "SONGS.DAT"); }).code, 5);
}

TEST_F(RecordFileTest, CreateFreshReplacesALinkWithoutTouchingItsTarget) {
  WriteFileBytes("victim", "keep me");
  std::filesystem::create_symlink("victim", "songs.Tmp");
  // One link has the exact name and the other differs in case, so both ways of matching an old
  // entry are covered.
  std::filesystem::create_symlink("nowhere", "SONGS.TMP");  // dangling, other case
  RecordFile file(SystemFiles(), kSize, kWhere);
  file.CreateFresh("songs.Tmp");
  file.Write(Numbered(0));
  file.Close();
  EXPECT_EQ(ReadFileBytes("victim"), "keep me");
  // symlink_status looks at the entry itself. Following links would let a link to a regular file
  // pass as one.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("songs.Tmp")));
  EXPECT_EQ(ReadFileBytes("songs.Tmp"), Bytes(Numbered(0)));
  // A plain exists() follows the link and would call a dangling one absent even if it were still
  // there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("SONGS.TMP")));
  EXPECT_EQ(file.NameOnDisk(), "songs.Tmp");
}

TEST_F(RecordFileTest, AnUnnamedFileWrittenOutOfOrderIsNamedOverStaleEntries) {
  RecordFile file(SystemFiles(), kSize, kWhere);
  // Not every system or file system supports this; CreateUnnamed then returns false and the test
  // is skipped.
  if (!file.CreateUnnamed(".")) GTEST_SKIP() << "this system has no files without a name";
  // Records written out of order, the later ones first, as an import does.
  file.Seek(1);
  // Records 1 and 2 start at byte 401, before anything has been written at the start of the file.
  file.Write(Numbered(1));
  file.Write(Numbered(2));
  file.Seek(0);
  file.Write(Numbered(0));
  // The file has contents but no directory entry, so it can be reached only through its open
  // descriptor.
  EXPECT_TRUE(std::filesystem::is_empty("."));
  WriteFileBytes("victim", "keep me");
  std::filesystem::create_symlink("victim", "songs.Tmp");
  std::filesystem::create_symlink("nowhere", "SONGS.TMP");
  file.NameFresh("songs.Tmp");
  EXPECT_EQ(file.NameOnDisk(), "songs.Tmp");
  EXPECT_EQ(ReadFileBytes("victim"), "keep me");
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status("SONGS.TMP")));
  // Read before Close, so NameFresh must already have put the buffered records on disk by the time
  // the name appears.
  EXPECT_EQ(ReadFileBytes("songs.Tmp"),
            Bytes(Numbered(0)) + Bytes(Numbered(1)) + Bytes(Numbered(2)));

  file.Close();
}

#ifdef O_TMPFILE
TEST_F(RecordFileTest, TheSystemNamesAnOpenFileButNeverOverAnotherFile) {
  // O_TMPFILE makes a file without a name in the given directory; only linking gives it one.
  const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "data", 4), 4);
  WriteFileBytes("taken", "mine");
  // LinkOpenFile returns 0 or a negated errno value. After the two refusals the descriptor is
  // still good, and the third call names the file.
  EXPECT_EQ(SystemFiles().LinkOpenFile(fd, "taken"), -EEXIST);
  EXPECT_EQ(SystemFiles().LinkOpenFile(fd, "no/such/dir"), -ENOENT);
  EXPECT_EQ(SystemFiles().LinkOpenFile(fd, "named"), 0);
  ::close(fd);
  EXPECT_EQ(ReadFileBytes("taken"), "mine");
  EXPECT_EQ(ReadFileBytes("named"), "data");
}

// Linking by descriptor alone needs CAP_DAC_READ_SEARCH; any other process
// names its file through /proc. Run as an ordinary user (nobody, when the
// test runs as root) in a child, which reports by its exit status.
TEST_F(RecordFileTest, AProcessWithoutPrivilegeNamesItsOpenFileToo) {
  // The child may run as another user, so it needs a directory it can write to, and search
  // permission on the current one to get there.
  std::filesystem::create_directory("open");
  std::filesystem::permissions("open", std::filesystem::perms::all);
  std::filesystem::permissions(".", std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed first, because a process that has given up root may no longer change
    // it. Each step has its own exit status, 10 to 13, so the parent's check shows which one
    // failed. _exit skips the exit handlers and buffered output inherited from the test process.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    const int fd = ::open("open", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) ::_exit(11);
    if (::write(fd, "data", 4) != 4) ::_exit(12);
    ::_exit(SystemFiles().LinkOpenFile(fd, "open/named") == 0 ? 0 : 13);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status, so this is checked before the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFileBytes("open/named"), "data");
}
#endif

TEST_F(RecordFileTest, AnUnnamedFileLeftUnnamedLeavesNothing) {
  {
    RecordFile file(SystemFiles(), kSize, kWhere);
    if (!file.CreateUnnamed(".")) GTEST_SKIP() << "this system has no files without a name";
    file.Write(Numbered(0));
    // Closing drops the last reference to a file without a name, and the system frees it; there is
    // no entry to clean up.
    file.Close();
  }
  EXPECT_TRUE(std::filesystem::is_empty("."));
}

TEST_F(RecordFileTest, CreateFreshOverAStaleFileStartsEmpty) {
  WriteFileBytes("songs.tmp", NumberedFile(4));
  RecordFile file(SystemFiles(), kSize, kWhere);
  file.CreateFresh("songs.Tmp");
  EXPECT_EQ(file.Size(), 0);
  file.Close();
  // The old file differs in case from the new name, yet it must go, or two spellings of one name
  // would remain.
  EXPECT_FALSE(std::filesystem::exists("songs.tmp"));
  EXPECT_EQ(std::filesystem::file_size("songs.Tmp"), 0u);
}

}  // namespace
}  // namespace quav::test
