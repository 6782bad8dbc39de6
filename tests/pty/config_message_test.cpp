// Messages that quote the configuration file's name or a value from it,
// through the real program at a terminal: what reaches the terminal holds no
// control byte of the quoted text, and a huge value gives a short line.

#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/pty_session.h"

namespace quav::test {
namespace {

struct QuotedValueCase {
  const char* name;
  std::string config;  // the whole QUAV.CFG
  std::string line;    // the one line the program ends with, without CR LF
};

void PrintTo(const QuotedValueCase& c, std::ostream* os) { *os << c.name; }

class QuotedValueTest : public ::testing::TestWithParam<QuotedValueCase> {};

TEST_P(QuotedValueTest, EndsWithOneSafeShortLineAndStatusOne) {
  TempDir dir;
  WriteFileBytes(dir / "QUAV.CFG", GetParam().config);
  PtySession session(dir.Path(), {"QUAV.CFG"});
  EXPECT_EQ(session.WaitExit(), 1);
  EXPECT_EQ(session.Output(), GetParam().line + "\r\n");
}

const std::string kBadMark = "Config file QUAV.CFG: line 2: HeaderMark \"";

INSTANTIATE_TEST_SUITE_P(
    Table, QuotedValueTest,
    ::testing::Values(
        // A window title change, ended by BEL inside the value.
        QuotedValueCase{"OscWithBel", "; quavedit\nHeaderMark = 42\x1b]0;pwned\x07 more\n",
                        kBadMark + "42\\x1b]0;pwned\\x07 more\" is not an integer."},
        // Unterminated, it would swallow what the terminal shows next.
        QuotedValueCase{"UnterminatedOsc", "; quavedit\nHeaderMark = 7\x1b]2;title\nPrinter = x\n",
                        kBadMark + "7\\x1b]2;title\" is not an integer."},
        // The C1 form of CSI, as UTF-8, then "2J": an erase of the screen.
        QuotedValueCase{"C1Csi",
                        "; quavedit\nHeaderMark = 5\xc2\x9b"
                        "2J\n",
                        kBadMark + "5\\xc2\\x9b2J\" is not an integer."},
        QuotedValueCase{"HundredThousandCharacters",
                        "; quavedit\nHeaderMark = " + std::string(100000, 'x') + "\n",
                        kBadMark + std::string(60, 'x') + "...\" is not an integer."}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The name comes from the command line; a DEL or a C1 byte in it is shown escaped.
TEST(QuotedNameTest, ConfigFileNameInTheProblemLine) {
  TempDir dir;
  WriteFileBytes(dir / "Q\x7fV.CFG", "; no mark here\n");
  PtySession session(dir.Path(), {"q\x7fv.cfg"});
  EXPECT_EQ(session.WaitExit(), 1);
  EXPECT_EQ(session.Output(), "Config file Q\\x7fV.CFG: no HeaderMark line.\r\n");
}

TEST(QuotedNameTest, ConfigFileNameInTheNotFoundMessage) {
  TempDir dir;
  PtySession session(dir.Path(), {"q\x9b"
                                  "2j.cfg"});
  ASSERT_TRUE(session.WaitFor("continue\r\n"));
  session.Settle();
  EXPECT_EQ(session.Output(),
            "Config file Q\\x9b2J.CFG not found. Program Terminated.\r\n"
            "         Press a key to continue\r\n");
  session.Send(" ");
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(QuotedNameTest, ConfigFileNameInTheRunTimeError) {
  TempDir dir;
  ASSERT_EQ(mkdir((dir / "C\x7f"
                         "DIR")
                      .c_str(),
                  0755),
            0);
  PtySession session(dir.Path(), {"c\x7f"
                                  "dir"});
  EXPECT_EQ(session.WaitExit(), 5);
  EXPECT_EQ(session.Output(), "Runtime error 5 at ReadConfiguration, C\\x7fDIR.\r\n");
}

}  // namespace
}  // namespace quav::test
