/*
 * Checks that key mode changes a terminal as intended and that the old settings come back by each
 * way out: a direct call, a fatal signal or a normal exit. The cases that end the process run in a
 * forked child on the same pseudo-terminal, so the parent can read the settings the child left
 * behind. Signal handlers set before key mode must come back too.
 */
#include "platform/terminal/terminal_mode.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "tests/support/openpty.h"

namespace quav {
namespace {

// Compared field by field because a termios may hold padding, which a comparison of the whole
// struct would include.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class TerminalModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    // Restoring comes before closing, while the descriptor is still open, and also covers a test
    // that stopped at a failed ASSERT in key mode.
    RestoreTerminal();
    close(master_);
    close(slave_);
  }
  termios Current() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  // Runs `body` in a child process; its wait status.
  template <typename Body>
  int InChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) {
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave a core file
      // _exit skips exit handlers, so a body that returns gets no restore from them.
      _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  int master_ = -1;
  int slave_ = -1;
  termios original_{};
};

TEST_F(TerminalModeTest, KeyModeSettingsAndExactRestore) {
  ASSERT_TRUE(EnterKeyMode(slave_));
  termios keys = Current();
  // Line editing and echo are off, so keys arrive singly. ICRNL off lets Enter arrive as 13, and
  // ISIG stays on for Ctrl-C.
  EXPECT_EQ(keys.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(keys.c_lflag & ISIG, 0u);
  EXPECT_EQ(keys.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(keys.c_oflag, original_.c_oflag);
  EXPECT_NE(keys.c_oflag & OPOST, 0u);
  // One byte is enough to end a read, and without a timer it waits until that byte comes.
  EXPECT_EQ(keys.c_cc[VMIN], 1);
  EXPECT_EQ(keys.c_cc[VTIME], 0);
  RestoreTerminal();
  EXPECT_TRUE(SameSettings(Current(), original_));
  RestoreTerminal();  // again: nothing changes
  EXPECT_TRUE(SameSettings(Current(), original_));
}

TEST_F(TerminalModeTest, NotATerminalIsLeftAlone) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(EnterKeyMode(fds[0]));
  close(fds[0]);
  close(fds[1]);
}

TEST_F(TerminalModeTest, SignalsRestoreThenEndTheProgram) {
  for (int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) {
    int status = InChild([&] {
      if (!EnterKeyMode(slave_)) return 100;
      raise(signal);
      return 101;  // should not get here
    });
    // Ending by the same signal shows that the handler restored the terminal and then let the
    // signal take its normal effect.
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << " status " << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(SameSettings(Current(), original_)) << "signal " << signal;
  }
}

TEST_F(TerminalModeTest, ExitRestores) {
  int status = InChild([&] {
    if (!EnterKeyMode(slave_)) return 100;
    // std::exit, unlike the helper's _exit, runs the exit handlers, and nothing else here restores
    // the settings.
    std::exit(7);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_TRUE(SameSettings(Current(), original_));
}

// Serves only as an address to recognise; SIGTERM is not raised in the test below.
void Flag(int) {}

TEST_F(TerminalModeTest, PreviousHandlersComeBackAndIgnoredStaysIgnored) {
  int status = InChild([&] {
    // Both are set before key mode is entered, so that there is something to preserve. Were SIGHUP
    // no longer ignored, the raise would kill the child and WIFEXITED would fail.
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGTERM, Flag);
    if (!EnterKeyMode(slave_)) return 100;
    raise(SIGHUP);  // still ignored
    RestoreTerminal();
    struct sigaction term {};
    // With no new action given, this call just reads the current handler.
    sigaction(SIGTERM, nullptr, &term);
    return term.sa_handler == Flag ? 0 : 101;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quav
