// Start-up and the main menu, through the real program at a terminal.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/pty_session.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;

// Gives the whole expected output, not a fragment: the test compares it for equality, so a
// clear-screen sequence or a menu written before it would fail.
std::string NotFound(const std::string& shown) {
  return "Config file " + shown +
         " not found. Program Terminated.\r\n"
         "         Press a key to continue\r\n";
}

TEST(StartupTest, WithoutArgumentClearsAndShowsUsageThenEndsOnAnyKey) {
  TempDir dir;
  PtySession session(dir.Path(), {});
  ASSERT_TRUE(session.WaitFor("<Press a key>\r\n"));
  // WaitFor is satisfied as soon as the text shows up, while the comparison below covers the whole
  // output, so anything written after the text needs time to arrive first.
  session.Settle();
  EXPECT_EQ(session.Output(), std::string(kClearScreen) +
                                  "         Quavrel Song Data File Utility\r\n"
                                  "\r\n"
                                  "Usage: QUAVEDIT [CFGNAME]\r\n"
                                  "where [CFGNAME] is the name.ext of the config file\r\n"
                                  "\r\n"
                                  "\r\n"
                                  "                 <Press a key>\r\n");
  session.Send("x");
  EXPECT_EQ(session.WaitExit(), 0);
}

struct NotFoundCase {
  std::vector<std::string> args;
  std::string shown;
};

class ConfigNotFoundTest : public ::testing::TestWithParam<NotFoundCase> {};

TEST_P(ConfigNotFoundTest, SaysSoWithoutClearingAndEndsWithZero) {
  TempDir dir;
  WriteConfig(dir.Path(), 1);  // QUAV.CFG exists, but the argument cannot name it
  PtySession session(dir.Path(), GetParam().args);
  ASSERT_TRUE(session.WaitFor("continue\r\n"));
  session.Settle();
  EXPECT_EQ(session.Output(), NotFound(GetParam().shown));
  session.Send(" ");
  EXPECT_EQ(session.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigNotFoundTest,
    ::testing::Values(NotFoundCase{{"missing.cfg"}, "MISSING.CFG"},
                      NotFoundCase{{"./quav.cfg"}, "./QUAV.CFG"},  // a directory part never matches
                      NotFoundCase{{"*.cfg"}, "*.CFG"},            // nor does a wildcard
                      NotFoundCase{{"QUAV.CF?"}, "QUAV.CF?"},
                      // cut to 70 for the search, and shown as cut, all 70
                      NotFoundCase{{std::string(75, 'q')}, std::string(70, 'Q')}));

TEST(StartupTest, ArgumentIsCutTo70BeforeTheSearch) {
  TempDir dir;
  const std::string name(70, 'Q');
  WriteFileBytes(dir / name, "HeaderMark = 9\n");
  // 75 characters go in, while the file's name has 70, in the other case. The menu can appear only
  // if the argument is cut first and then matched without regard to case; at full length it would
  // name nothing.
  PtySession session(dir.Path(), {std::string(70, 'q') + "extra"});
  EXPECT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);
}

TEST(MenuTest, LowerCaseArgumentFindsTheFileAndShowsTheMenu) {
  TempDir dir;
  WriteFileBytes(dir / "quav.cfg", "HeaderMark = 77\n");
  // The second argument names no file, and the menu still has to appear, so arguments after the
  // first must not matter.
  PtySession session(dir.Path(), {"quav.cfg", "ignored.cfg"});
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  session.Settle();
  EXPECT_EQ(session.Output(), kMenu);
}

TEST(MenuTest, KeysOtherThanOneToFourDoNothingAndFourEndsAtOnce) {
  TempDir dir;
  WriteConfig(dir.Path(), 5);
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  // Digits 0 and 5-9, letters, punctuation, Enter, Escape and keys that send
  // escape sequences (F1, Up, Delete, F12).
  session.Send("056789aZ.- \r");
  session.Send("\x1bOP");
  session.Send("\x1b[A");
  // This sequence and the next hold the digits 3, 2 and 4, which are menu choices when typed
  // alone. Each sequence has to be taken as one key: a program that read it byte by byte would act
  // on the 3 or end on the 4.
  session.Send("\x1b[3~");
  session.Send("\x1b[24~");
  // The lone Escape goes last, and the longer settle keeps it apart from the 4 sent below, so that
  // the two are not read as one sequence.
  session.Send("\x1b");
  session.Settle(300ms);
  EXPECT_EQ(session.Output(), kMenu);
  session.Send("4");
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Output(), kMenu);  // the menu stays, nothing more is written
  EXPECT_TRUE(SameSettings(session.InitialSettings(), session.CurrentSettings()));
}

TEST(MenuTest, CtrlCEndsTheProgramAndRestoresTheTerminal) {
  TempDir dir;
  WriteConfig(dir.Path(), 5);
  PtySession session(dir.Path(), {"QUAV.CFG"});
  ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
  // Shows that the program did change the terminal. Without this, the comparison after the exit
  // would also hold for a program that never touched the settings.
  EXPECT_FALSE(SameSettings(session.InitialSettings(), session.CurrentSettings()));
  session.Send("\x03");
  EXPECT_EQ(session.WaitExit(), 128 + SIGINT);
  EXPECT_TRUE(SameSettings(session.InitialSettings(), session.CurrentSettings()));
}

TEST(MenuTest, TerminationSignalsRestoreTheTerminal) {
  for (int signal : {SIGTERM, SIGHUP}) {
    TempDir dir;
    WriteConfig(dir.Path(), 5);
    PtySession session(dir.Path(), {"QUAV.CFG"});
    ASSERT_TRUE(session.WaitFor("4. Exit Program.\r\n"));
    kill(session.Pid(), signal);
    EXPECT_EQ(session.WaitExit(), 128 + signal);
    EXPECT_TRUE(SameSettings(session.InitialSettings(), session.CurrentSettings())) << signal;
  }
}

TEST(StartupTest, ConfigWithoutAValidMarkEndsWithOneClearLine) {
  TempDir dir;
  WriteFileBytes(dir / "QUAV.CFG", "; no mark here\nPrinter = x\n");
  PtySession session(dir.Path(), {"QUAV.CFG"});
  // No key is sent here: unlike the not-found case, the program ends by itself, with 1 and not 0.
  EXPECT_EQ(session.WaitExit(), 1);
  EXPECT_EQ(session.Output(), "Config file QUAV.CFG: no HeaderMark line.\r\n");
}

TEST(StartupTest, ConfigThatCannotBeReadIsARunTimeError) {
  TempDir dir;
  // A directory passes the search by name, as the upper-cased argument matches it, and fails when
  // it is read, which gives the run-time error in place of the not-found text.
  ASSERT_EQ(mkdir((dir / "CFGDIR").c_str(), 0755), 0);
  PtySession session(dir.Path(), {"cfgdir"});
  EXPECT_EQ(session.WaitExit(), 5);
  EXPECT_EQ(session.Output(), "Runtime error 5 at ReadConfiguration, CFGDIR.\r\n");
}

TEST(StartupTest, EndOfInputAtTheMenuEndsWithZero) {
  TempDir dir;
  WriteConfig(dir.Path(), 5);
  // Standard input is not the terminal here and no key is sent, so the exit comes from the end of
  // the input.
  PtySession session(dir.Path(), {"QUAV.CFG"}, PtyOptions{.stdinFromPty = false});
  EXPECT_EQ(session.WaitExit(), 0);
  // Output is a terminal, so the menu is still drawn.
  EXPECT_EQ(session.Output(), kMenu);
}

}  // namespace
}  // namespace quav::test
