/*
 * Drives ScriptedConsole, a console fed from a fixed string, and WaitForKeyIn on top of it. Input
 * bytes are decoded into key codes, which ReadKey, ReadLine and WaitForKeyIn use up in order,
 * while everything written or echoed gathers in Output. Reading past the script throws EndOfInput,
 * so a test with too little input fails or ends instead of hanging.
 */
#include "tests/support/scripted_console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/errors/run_time_error.h"

namespace quav {
namespace {

// The exception is the one way out of the loop; keys is declared outside the try so that what was
// read before it survives.
std::vector<int> ReadAllKeys(ScriptedConsole& console) {
  std::vector<int> keys;
  try {
    for (;;) keys.push_back(console.ReadKey());
  } catch (const EndOfInput&) {
  }
  return keys;
}

TEST(ScriptedConsoleTest, KeysAreDecodedThenInputEnds) {
  ScriptedConsole console("1\x1b[3~\x1bx\x7f\x1b");
  // Extended keys arrive as two reads, 0 and then a scan code: Delete gives 0, 83 and Alt+X gives
  // 0, 45. A lone Esc at the end stays 27.
  EXPECT_EQ(ReadAllKeys(console), (std::vector<int>{'1', 0, 83, 0, 45, 8, 27}));
  EXPECT_THROW(console.ReadKey(), EndOfInput);
}

TEST(ScriptedConsoleTest, RecordsOutput) {
  ScriptedConsole console("");
  console.ClearScreen();
  console.WriteLine("Menu");
  console.Write("no line end");
  console.WriteStored("\x01\x82");
  EXPECT_EQ(console.Output(), "\x1b[H\x1b[2JMenu\nno line end\x01\x82");
}

TEST(ScriptedConsoleTest, ReadLineWithoutEcho) {
  ScriptedConsole console("one\rtwo\r\nthree\n");
  EXPECT_EQ(console.ReadLine(10), "one");
  EXPECT_EQ(console.ReadLine(10), "two");
  EXPECT_EQ(console.ReadLine(3), "thr");
  EXPECT_EQ(console.Output(), "");
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST(ScriptedConsoleTest, ReadLineWithEcho) {
  // The literal is split because a hex escape takes every hex digit after it: "\x7fcde" would be
  // one escape.
  ScriptedConsole console(
      "ab\x7f"
      "cde\x1b[D\r",
      /*echo=*/true);
  EXPECT_EQ(console.ReadLine(3), "acd");
  EXPECT_EQ(console.Output(), "ab\b \bcd\a\n");
}

TEST(ScriptedConsoleTest, EndOfInputInsideLine) {
  ScriptedConsole console("abc");
  EXPECT_THROW(console.ReadLine(10), EndOfInput);
}

TEST(ScriptedConsoleTest, Utf8CharacterCountsAsOne) {
  ScriptedConsole console(
      "\xc3\xa9\xe2\x82\xac\xc3\xbc"
      "x\r",
      /*echo=*/true, /*utf8=*/true);
  // The euro sign has no CP437 byte and becomes '?'; x is the fourth character and only rings the
  // bell.
  EXPECT_EQ(console.ReadLine(3), "\x82?\x81");
  EXPECT_EQ(console.Output(), "\x82?\x81\a\n");  // echo recorded as CP437 bytes
}

TEST(ScriptedConsoleTest, PausesAddUpWithoutSleeping) {
  ScriptedConsole console("");
  auto start = std::chrono::steady_clock::now();
  console.Pause(1000);
  console.Pause(5000);
  EXPECT_EQ(console.TotalPauseMs(), 6000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(WaitForKeyInTest, IgnoresOtherKeys) {
  struct Case {
    const char* name;
    std::string keys;
    std::string accepted;
    bool upperCase;
    int key;
    std::size_t left;
  } cases[] = {
      {"first match", "xq3a5", "12345", false, '3', 2},
      {"no upper-casing", "adD", "AD", false, 'D', 0},
      {"upper-cased", "xa", "AD", true, 'A', 0},
      {"scan code judged as a key", "\x1b[3~", "S", false, 'S', 0},
      {"up arrow's scan code is H", "\x1b[A", "H", true, 'H', 0},
  };
  for (const Case& c : cases) {
    ScriptedConsole console(c.keys);
    EXPECT_EQ(WaitForKeyIn(console, c.accepted, c.upperCase), c.key) << c.name;
    EXPECT_EQ(console.KeysLeft(), c.left) << c.name;
  }
  ScriptedConsole ends("xyz");
  EXPECT_THROW(WaitForKeyIn(ends, "A", true), EndOfInput);
}

}  // namespace
}  // namespace quav
