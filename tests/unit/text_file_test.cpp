/*
 * Checks how a text file becomes a list of lines and how failures surface as run-time errors. Each
 * test puts real files under the working directory and reads them back by the upper-case name.
 * Failures that are hard to stage come from a wrapper around the system's files that makes a
 * chosen call fail.
 */
#include "platform/files/text_file.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors/run_time_error.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"

namespace quav::test {
namespace {

class TextFileTest : public InTempDir {};

TEST_F(TextFileTest, SplitsLinesAtLfOrCrLf) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A final line end adds no empty line, so "one" and "one\n" read alike, while leading line ends
  // do count: "\n\nx\n" gives two empty lines and then "x".
  const std::vector<Case> cases = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"\n\nx\n", {"", "", "x"}},
      {"a\rb\n", {"a\rb"}},  // a lone CR is not a line end
      {"last\r\n\x1A"
       "junk\n",
       {"last"}},  // Ctrl-Z ends a DOS text file
  };
  for (const Case& c : cases) {
    WriteFileBytes("QUAV.CFG", c.bytes);
    EXPECT_EQ(ReadTextLines(SystemFiles(), "QUAV.CFG", "here"), c.lines) << c.bytes;
  }
}

TEST_F(TextFileTest, ReadsALongFileWhole) {
  std::string bytes;
  // This makes 228,890 bytes with lines of varying length, so a reader working in blocks must join
  // lines cut at a block's edge.
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  WriteFileBytes("QUAV.CFG", bytes);
  const auto lines = ReadTextLines(SystemFiles(), "QUAV.CFG", "here");
  ASSERT_EQ(lines.size(), 20000u);
  EXPECT_EQ(lines.back(), "line 19999");
}

TEST_F(TextFileTest, ResolvesTheNameIgnoringCase) {
  WriteFileBytes("quav.cfg", "HeaderMark = 1\n");
  EXPECT_EQ(ReadTextLines(SystemFiles(), "QUAV.CFG", "here"),
            std::vector<std::string>{"HeaderMark = 1"});
}

TEST_F(TextFileTest, FailuresRaiseTheDosCodeAtTheLocation) {
  auto codeOf = [](FileSystem& files) {
    try {
      ReadTextLines(files, "QUAV.CFG", "ReadConfiguration, QUAV.CFG");
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.location, "ReadConfiguration, QUAV.CFG");
      return error.code;
    }
    // No error code matches 0, so a read that wrongly succeeds fails the comparison.
    return 0;
  };
  EXPECT_EQ(codeOf(SystemFiles()), 2);
  // The directory's mixed-case name must still be found, giving 5 rather than the 2 for a missing
  // file. It is removed before the real file is written.
  std::filesystem::create_directory("Quav.Cfg");
  EXPECT_EQ(codeOf(SystemFiles()), 5);
  std::filesystem::remove("Quav.Cfg");

  WriteFileBytes("QUAV.CFG", "HeaderMark = 1\n");
  FaultyFileSystem failingRead(SystemFiles());
  failingRead.FailCall(FileCall::kRead, 1, EIO);
  EXPECT_EQ(codeOf(failingRead), 100);
  FaultyFileSystem failingOpen(SystemFiles());
  failingOpen.FailCall(FileCall::kOpen, 1, EMFILE);
  EXPECT_EQ(codeOf(failingOpen), 4);
}

}  // namespace
}  // namespace quav::test
