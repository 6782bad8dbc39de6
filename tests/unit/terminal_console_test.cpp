/*
 * Checks a terminal console through its file descriptors, first over plain pipes and then over a
 * pseudo-terminal owned by a forked child. The pipe tests run on one thread, so whatever the
 * console is to read must be typed, or its input ended, before the call that would otherwise wait
 * for it. In the terminal tests the parent types and reads at the master end, while the child's
 * body reports through its exit status. The settings saved before the fork are the baseline for
 * judging whether the child put the terminal back.
 */
#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/run_time_error.h"
#include "tests/support/openpty.h"

namespace quav {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

void WriteAll(int fd, std::string_view bytes) {
  // A write may take only part of the bytes, so the rest is offered again. An error ends the loop
  // silently and shows up later as missing text.
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads what is there within `wait`, or until `until` has appeared.
std::string ReadAvailable(int fd, milliseconds wait, std::string_view until = {}) {
  std::string out;
  // The deadline is fixed once, so arriving bytes do not extend it. With an empty `until` the loop
  // uses up the whole wait unless the input ends.
  auto end = steady_clock::now() + wait;
  while (steady_clock::now() < end) {
    if (!until.empty() && out.find(until) != std::string::npos) break;
    auto left = std::chrono::duration_cast<milliseconds>(end - steady_clock::now());
    // select, not poll: macOS's poll does not take terminal devices.
    fd_set readable;
    // select overwrites the set with its result, so it is rebuilt on every round.
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    // The cast drops part of a millisecond; adding one keeps a short remainder from becoming a
    // zero timeout and a busy loop. For example, 2999 ms left gives 3000000 microseconds, split
    // into 3 seconds and 0.
    const long long micros = (left.count() + 1) * 1000;
    timeval timeout{static_cast<time_t>(micros / 1000000),
                    static_cast<suseconds_t>(micros % 1000000)};
    if (select(fd + 1, &readable, nullptr, nullptr, &timeout) <= 0) break;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// The console on a pipe for input and one for output.
class PipedConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int in[2];
    int out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    input_ = in[0];
    typing_ = in[1];
    output_ = out[1];
    screen_ = out[0];
  }
  void TearDown() override {
    for (int fd : {input_, typing_, output_, screen_}) {
      if (fd >= 0) close(fd);
    }
  }
  void Type(std::string_view bytes) { WriteAll(typing_, bytes); }
  void EndInput() {
    // Closing the only write end lets the reader see end of file once the queued bytes are used
    // up. The -1 keeps TearDown from closing the descriptor again.
    close(typing_);
    typing_ = -1;
  }
  std::string Screen() { return ReadAvailable(screen_, milliseconds(50)); }

  int input_ = -1;
  int typing_ = -1;
  int output_ = -1;
  int screen_ = -1;
};

TEST_F(PipedConsoleTest, SameKeysNoEchoNoClear) {
  // Up arrives as 0 then 72 and Delete as 0 then 83. Backspace turns "helo" into "hel" before the
  // "p". The line feed after the carriage return must yield no key of its own, or the read after
  // the line would not give 0.
  Type("ab\x1b[A\rhelo\x7fp\r\n\x1b[3~");
  EndInput();
  TerminalConsole console(input_, output_);
  console.ClearScreen();
  console.WriteLine("Menu");
  std::vector<int> keys;
  for (int i = 0; i < 5; ++i) keys.push_back(console.ReadKey());
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 0, 72, 13}));
  EXPECT_EQ(console.ReadLine(10), "help");
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), 83);
  EXPECT_THROW(console.ReadKey(), EndOfInput);
  EXPECT_THROW(console.ReadKey(), EndOfInput);
  console.Flush();
  EXPECT_EQ(Screen(), "Menu\n");
}

TEST_F(PipedConsoleTest, EndOfInputInsideLine) {
  Type("no enter");
  EndInput();
  TerminalConsole console(input_, output_);
  EXPECT_THROW(console.ReadLine(20), EndOfInput);
}

TEST_F(PipedConsoleTest, OutputWaitsForKeyReadOrPause) {
  Type("x");
  TerminalConsole console(input_, output_);
  console.Write("first");
  EXPECT_EQ(Screen(), "");
  EXPECT_EQ(console.ReadKey(), 'x');
  EXPECT_EQ(Screen(), "first");
  console.Write("second");
  auto start = steady_clock::now();
  console.Pause(40);
  EXPECT_GE(steady_clock::now() - start, milliseconds(40));
  EXPECT_EQ(Screen(), "second");
}

TEST_F(PipedConsoleTest, LoneEscapeAfterTimeout) {
  Type("\x1b");
  TerminalConsole console(input_, output_);
  auto start = steady_clock::now();
  EXPECT_EQ(console.ReadKey(), 27);
  // The input stays open here, so only the timeout can settle that the escape stands alone. The 5
  // ms are slack for timer rounding.
  EXPECT_GE(steady_clock::now() - start, milliseconds(kEscapeTimeoutMs - 5));
  Type("[A");
  EndInput();
  EXPECT_EQ(console.ReadKey(), '[');
  EXPECT_EQ(console.ReadKey(), 'A');
}

TEST_F(PipedConsoleTest, StoredTextFollowsLocale) {
  const char* saved = std::getenv("LC_ALL");
  // The text is copied because the setenv calls below may invalidate the pointer from getenv.
  std::string savedValue = saved != nullptr ? saved : "";
  struct Case {
    const char* locale;
    const char* shown;
  } cases[] = {{"C.UTF-8", "\xe2\x98\xba\xce\x98"}, {"C", "?\xe9"}};
  for (const Case& c : cases) {
    setenv("LC_ALL", c.locale, 1);
    TerminalConsole console(input_, output_);
    console.WriteStored("\x01\xe9");
    console.Flush();
    EXPECT_EQ(Screen(), c.shown) << c.locale;
  }
  if (saved != nullptr) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

// The console in a child process whose terminal is a pseudo-terminal.
class PtyConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    if (pid_ > 0) {
      // pid_ is still positive only if Wait did not collect the child, so a hung child is killed
      // and reaped here.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    close(slave_);
  }
  template <typename Body>
  void Start(Body body) {
    pid_ = fork();
    if (pid_ == 0) {
      // Only a session leader without a controlling terminal can take one, so setsid must come
      // before TIOCSCTTY.
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      close(master_);
      setenv("LC_ALL", "C.UTF-8", 1);
      int status = 0;
      {
        // _exit runs no destructors, so this block ends the console's life first. Using _exit also
        // keeps the child out of the exit handlers it inherited from the test program.
        TerminalConsole console;
        status = body(console);
      }
      _exit(status);
    }
  }
  int Wait() {
    int status = -1;
    // Polls for about five seconds, 500 times 10 ms, so a stuck child fails the test instead of
    // hanging it.
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      usleep(10000);
    }
    return -1;
  }
  std::string Read(std::string_view until) {
    return ReadAvailable(master_, milliseconds(3000), until);
  }
  bool SettingsRestored() {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_iflag == original_.c_iflag && now.c_oflag == original_.c_oflag &&
           now.c_lflag == original_.c_lflag && now.c_cflag == original_.c_cflag &&
           std::memcmp(now.c_cc, original_.c_cc, sizeof now.c_cc) == 0;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  termios original_{};
};

TEST_F(PtyConsoleTest, KeysLineEchoAndRestore) {
  Start([](Console& console) {
    console.ClearScreen();
    console.Write("ready\n");
    // Each return value names the step that went wrong, since the parent sees only the exit
    // status.
    if (console.ReadKey() != 0 || console.ReadKey() != 72) return 10;
    if (console.ReadKey() != 13) return 11;
    std::string line = console.ReadLine(3);
    console.WriteStored(line);
    return line == "a\x82z" ? 0 : 12;
  });
  EXPECT_EQ(Read("ready\r\n"), "\x1b[H\x1b[2Jready\r\n");
  // Up, Enter, then a line: Backspace erases, the fourth character rings.
  WriteAll(master_, "\x1b[A\rab\x7f\xc3\xa9zq\r");
  // After "ab", Backspace sends "\b \b", the two-byte letter and "z" fill the limit of three, and
  // "q" only rings. The marker starts at the line break so that the echo alone cannot match it.
  EXPECT_EQ(Read("\r\na\xc3\xa9z"), "ab\b \b\xc3\xa9z\a\r\na\xc3\xa9z");
  int status = Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(SettingsRestored());
}

TEST_F(PtyConsoleTest, CtrlCRestoresAndEnds) {
  Start([](Console& console) {
    console.Write("ready");
    console.ReadKey();
    return 20;
  });
  EXPECT_EQ(Read("ready"), "ready");
  EXPECT_FALSE(SettingsRestored());  // key mode is on while it waits
  WriteAll(master_, "\x03");
  int status = Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  // The child must die of the signal itself; returning 20 would count as a normal exit.
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_TRUE(SettingsRestored());
}

}  // namespace
}  // namespace quav
