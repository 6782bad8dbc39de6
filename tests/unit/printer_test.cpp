/*
 * Checks the two ways a print job can go: to a device path, or through an `lp` program found on
 * PATH. Text given to Write and stored bytes given to WriteStored are treated differently on each
 * way, so the tests mix the two calls and compare what arrives. Failures are RunTimeErrors that
 * may come from opening, writing or closing, and CodeOf turns them into a code to compare.
 */
#include "platform/printer/printer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "tests/support/files.h"

namespace quav::test {
namespace {

const std::string kWhere = "PrintSongList, LPT1";

// Gives no value when nothing was raised, so an expected error that fails to come shows up as a
// mismatch. Exceptions of other types pass through and fail the test.
std::optional<int> CodeOf(auto body) {
  try {
    body();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.location, kWhere);
    return error.code;
  }
  return std::nullopt;
}

TEST(DevicePrinterTest, WritesTheRawBytesWithCrLfLineEndsToThePath) {
  TempDir dir;
  const std::string path = (dir / "lpt1.out").string();
  WriteFileBytes(path, "old contents that must go");
  auto printer = OpenPrinter(SystemFiles(), path, kWhere);
  printer->Write("\n\nSongs\n");
  printer->WriteStored("\x01\x82t\xe9\x1b[2J\n");  // stored bytes pass as they are
  const std::string many(10000, 'x');
  printer->Write(many + "\nend");
  printer->Close();
  // Line feeds from Write gain a carriage return, while the one from WriteStored stays bare. The
  // old contents are gone, so opening truncates the file.
  EXPECT_EQ(ReadFileBytes(path), "\r\n\r\nSongs\r\n\x01\x82t\xe9\x1b[2J\n" + many + "\r\nend");
}

TEST(DevicePrinterTest, FailuresGiveTheirCodes) {
  TempDir dir;
  WriteFileBytes(dir / "file", "");
  // A path through a plain file: path not found.
  EXPECT_EQ(CodeOf([&] { OpenPrinter(SystemFiles(), (dir / "file" / "lp").string(), kWhere); }), 3);
  // A device that takes nothing: the write fault, reported when the job ends.
  auto printer = OpenPrinter(SystemFiles(), "/dev/full", kWhere);
  // This call stands outside CodeOf, so it must not raise: the text is held back and the full
  // device is noticed at Close.
  printer->Write("Songs\r\n");
  EXPECT_EQ(CodeOf([&] { printer->Close(); }), 160);
}

// Puts a stand-in `lp` first on PATH, and a UTF-8 locale in force.
class SpoolerTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so the old values are kept for the destructor to
  // put back. The test directory goes in front of PATH so that its `lp` is found before an
  // installed one, while the script can still find cat.
  SpoolerTest() {
    const char* path = getenv("PATH");
    savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
    const char* all = getenv("LC_ALL");
    if (all != nullptr) savedLocale_ = all;
    setenv("PATH", (dir_.Path().string() + ":" + savedPath_).c_str(), 1);
    // LC_ALL overrides the other locale variables, so the expected UTF-8 does not depend on the
    // machine.
    setenv("LC_ALL", "C.UTF-8", 1);
  }
  ~SpoolerTest() override {
    setenv("PATH", savedPath_.c_str(), 1);
    if (savedLocale_) {
      setenv("LC_ALL", savedLocale_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

  void WriteLp(const std::string& body) {
    const auto script = dir_ / "lp";
    WriteFileBytes(script, "#!/bin/sh\n" + body + "\n");
    // The script must be executable, or the search of PATH would not run it.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  }

  TempDir dir_;
  std::string savedPath_;
  std::optional<std::string> savedLocale_;
};

TEST_F(SpoolerTest, FeedsLpWithoutArgumentsInTheConsoleCharacterSet) {
  const std::string out = (dir_ / "job").string();
  // The script saves its argument count in one file and its standard input in another, so the test
  // can check both.
  WriteLp("echo \"$#\" > '" + out + ".args'\ncat > '" + out + "'");
  auto printer = OpenPrinter(SystemFiles(), "", kWhere);
  printer->Write("Songs\r\n");
  printer->WriteStored("\x82t\x01\x1b");  // e-acute, t, smiley, and ESC as its glyph
  printer->Close();
  // Unlike a device, the spooler gets stored bytes as characters: 0x82 becomes the two UTF-8 bytes
  // of e-acute, and the control codes become three-byte glyphs.
  EXPECT_EQ(ReadFileBytes(out), "Songs\r\n\xc3\xa9t\xe2\x98\xba\xe2\x86\x90");
  EXPECT_EQ(ReadFileBytes(out + ".args"), "0\n");
}

TEST_F(SpoolerTest, ASpoolerThatFailsIsADeviceWriteFault) {
  // All input is read before the script fails, so the only sign of trouble is its exit status,
  // which Close must look at.
  WriteLp("cat > /dev/null\nexit 1");
  auto printer = OpenPrinter(SystemFiles(), "", kWhere);
  printer->Write("Songs\r\n");
  EXPECT_EQ(CodeOf([&] { printer->Close(); }), 160);
}

TEST_F(SpoolerTest, ASpoolerThatStopsReadingIsADeviceWriteFaultNotADeadProgram) {
  WriteLp("exit 0");
  auto printer = OpenPrinter(SystemFiles(), "", kWhere);
  // 64 blocks of 64 KiB make 4 MiB, more than a pipe normally holds, so the writes must meet a
  // pipe without a reader. The SIGPIPE this causes would by default end the process. The error may
  // come from a Write or from Close, so both are inside CodeOf.
  const std::string block(64 * 1024, 'x');
  const auto code = CodeOf([&] {
    for (int i = 0; i < 64; ++i) printer->Write(block);
    printer->Close();
  });
  EXPECT_EQ(code, 160);
}

TEST_F(SpoolerTest, NoSpoolerOnThePathIsADeviceWriteFault) {
  setenv("PATH", dir_.Path().c_str(), 1);  // holds no lp
  // Only the opening is inside CodeOf, so a missing program has to be reported there, before any
  // text is written.
  EXPECT_EQ(CodeOf([] { OpenPrinter(SystemFiles(), "", kWhere); }), 160);
}

}  // namespace
}  // namespace quav::test
