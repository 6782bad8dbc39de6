/*
 * Checks the two steps that lead to a configuration: turning the command line into a file name,
 * and turning the lines of a file into settings. The first is tested with small argument arrays,
 * the second with a table of line lists run through one parameterized test. A rejected list must
 * come with a problem text, an accepted one with the expected values.
 */
#include "quavedit/configuration.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

TEST(ConfigurationArgumentTest, TakesTheFirstWordCutAndUpperCased) {
  const char* none[] = {"quavedit"};
  // A count of 1 means no argument, which gives the same empty name as an empty argument.
  EXPECT_EQ(ConfigurationArgument(1, none), "");
  const char* empty[] = {"quavedit", ""};
  EXPECT_EQ(ConfigurationArgument(2, empty), "");
  const char* two[] = {"quavedit", "quav.cfg", "other.cfg"};
  EXPECT_EQ(ConfigurationArgument(3, two), "QUAV.CFG");
  // Leading blanks are skipped and the next blank ends the name.
  const char* blank[] = {"quavedit", "  my file.cfg"};
  EXPECT_EQ(ConfigurationArgument(2, blank), "MY");
  // Only a to z change; other bytes, UTF-8 included, stay as they are.
  const char* mixed[] = {"quavedit", "c:\\dir/\xc3\xa9t\xc3\xa9_1.cfg"};
  EXPECT_EQ(ConfigurationArgument(2, mixed), "C:\\DIR/\xc3\xa9T\xc3\xa9_1.CFG");
  // 75 letters go in and 70 come out: a long name is cut, not refused.
  std::string longName(75, 'a');
  const char* longArgs[] = {"quavedit", longName.c_str()};
  EXPECT_EQ(ConfigurationArgument(2, longArgs), std::string(70, 'A'));
}

// The mark and printer are compared only when valid is true, so rejected rows just fill them in.
struct ParseCase {
  std::vector<std::string> lines;
  bool valid;
  std::int32_t mark;
  std::string printer;
};

class ParseConfigurationTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseConfigurationTest, ReadsTheSettings) {
  const ParseCase& c = GetParam();
  ParsedConfiguration parsed = ParseConfiguration(c.lines);
  // Stops here on a mismatch, because the lines below dereference the configuration.
  ASSERT_EQ(parsed.configuration.has_value(), c.valid) << parsed.problem;
  if (!c.valid) {
    EXPECT_FALSE(parsed.problem.empty());
    return;
  }
  EXPECT_EQ(parsed.configuration->headerMark, c.mark);
  EXPECT_EQ(parsed.configuration->printerPath, c.printer);
}

// "$" marks hexadecimal, so $1F is 16 + 15 = 31. Comment lines do not count when looking for a
// leading bare integer, the first of two HeaderMark lines wins, and 3000000000 is refused because
// it exceeds the 32-bit maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseConfigurationTest,
    ::testing::Values(
        ParseCase{{"HeaderMark = 4242"}, true, 4242, ""},
        ParseCase{{"headermark=$1F"}, true, 31, ""},
        ParseCase{{"  HEADERMARK   =   -7  "}, true, -7, ""},
        ParseCase{{"; comment", "", "# another", "HeaderMark = 0"}, true, 0, ""},
        ParseCase{{"12345"}, true, 12345, ""}, ParseCase{{"; lead", "99"}, true, 99, ""},
        ParseCase{{"HeaderMark = 5\r"}, true, 5, ""},
        ParseCase{{"Title = x", "12345"}, false, 0, ""},  // a bare integer counts only first
        ParseCase{{"HeaderMark = 1", "Printer = /dev/usb/lp0"}, true, 1, "/dev/usb/lp0"},
        ParseCase{{"Sound = on", "HeaderMark = 3"}, true, 3, ""},
        ParseCase{{"HeaderMark = 3", "HeaderMark = 4"}, true, 3, ""}, ParseCase{{}, false, 0, ""},
        ParseCase{{"; only comments"}, false, 0, ""},
        ParseCase{{"HeaderMark = twelve"}, false, 0, ""},
        ParseCase{{"HeaderMark = 3000000000"}, false, 0, ""},
        ParseCase{{"HeaderMark ="}, false, 0, ""}));

}  // namespace
}  // namespace quav
