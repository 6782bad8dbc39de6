// A Windows console's key events reach the program as the same key codes a
// terminal's bytes give on Linux: the event's bytes through the one key
// decoder.

#include "platform/terminal/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace quav {
namespace {

// By default a single press without modifiers. Pass 0 as ch for keys that type no character, such
// as the arrows.
KEY_EVENT_RECORD Key(WORD virtualKey, wchar_t ch, DWORD state = 0, BOOL down = TRUE,
                     WORD repeat = 1) {
  KEY_EVENT_RECORD key{};
  key.bKeyDown = down;
  key.wRepeatCount = repeat;
  key.wVirtualKeyCode = virtualKey;
  key.uChar.UnicodeChar = ch;
  key.dwControlKeyState = state;
  return key;
}

// The key codes the program reads for the events, as TerminalConsole reads
// them: bytes fed to the decoder, a pause after the bytes of each event.
std::vector<int> CodesOf(const std::vector<KEY_EVENT_RECORD>& events) {
  // One translator and one decoder serve the whole list, so what either keeps from one event
  // carries into the next, as in a running program.
  ConsoleKeyBytes translate;
  KeyDecoder decoder(true);
  std::vector<int> codes;
  for (const KEY_EVENT_RECORD& event : events) {
    std::string bytes;
    translate.Append(event, bytes);
    for (const char byte : bytes) decoder.Feed(static_cast<unsigned char>(byte));
    // An escape byte may be the start of a longer sequence, so the decoder holds it back.
    // Reporting the pause settles it as 27, which is why "escape, then a key later" gives 27 and
    // '1' as two keys.
    if (decoder.AwaitingSequence()) decoder.TimeoutPassed();
    while (decoder.HasKey()) codes.push_back(decoder.NextKey());
  }
  return codes;
}

struct KeyCase {
  const char* name;
  std::vector<KEY_EVENT_RECORD> events;
  std::vector<int> codes;
};

TEST(ConsoleKeysTest, EachKeyGivesTheCodesATerminalGives) {
  constexpr DWORD kAlt = LEFT_ALT_PRESSED;
  // AltGr arrives as right Alt together with left Ctrl. It must type its character, '@' here,
  // whereas left Alt with X gives the pair 0, 45.
  constexpr DWORD kAltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
  // Keys without a character give two codes, 0 and then the key's own: up is 0, 72. An empty list
  // means that the event must produce nothing, and a repeat count of 3 must give the code three
  // times.
  const std::vector<KeyCase> cases = {
      {"letter", {Key('A', L'a')}, {'a'}},
      {"Enter", {Key(VK_RETURN, L'\r')}, {13}},
      {"Backspace", {Key(VK_BACK, L'\b')}, {8}},
      {"Escape alone", {Key(VK_ESCAPE, L'\x1b')}, {27}},
      {"up", {Key(VK_UP, 0)}, {0, 72}},
      {"down", {Key(VK_DOWN, 0)}, {0, 80}},
      {"left", {Key(VK_LEFT, 0)}, {0, 75}},
      {"right", {Key(VK_RIGHT, 0)}, {0, 77}},
      {"Home", {Key(VK_HOME, 0)}, {0, 71}},
      {"End", {Key(VK_END, 0)}, {0, 79}},
      {"Page Up", {Key(VK_PRIOR, 0)}, {0, 73}},
      {"Page Down", {Key(VK_NEXT, 0)}, {0, 81}},
      {"Insert", {Key(VK_INSERT, 0)}, {0, 82}},
      {"Delete", {Key(VK_DELETE, 0)}, {0, 83}},
      {"F1", {Key(VK_F1, 0)}, {0, 59}},
      {"F4", {Key(VK_F4, 0)}, {0, 62}},
      {"F5", {Key(VK_F5, 0)}, {0, 63}},
      {"F10", {Key(VK_F10, 0)}, {0, 68}},
      {"F11", {Key(VK_F11, 0)}, {0, 133}},
      {"F12", {Key(VK_F12, 0)}, {0, 134}},
      {"Alt+X", {Key('X', L'x', kAlt)}, {0, 45}},
      {"AltGr types its character", {Key('Q', L'@', kAltGr)}, {'@'}},
      {"accented letter as its CP437 code", {Key(0, L'\u00e9')}, {0x82}},
      {"release ignored", {Key('A', L'a', 0, FALSE)}, {}},
      {"Shift alone ignored", {Key(VK_SHIFT, 0)}, {}},
      {"repeat count", {Key('B', L'b', 0, TRUE, 3)}, {'b', 'b', 'b'}},
      {"escape, then a key later", {Key(VK_ESCAPE, L'\x1b'), Key('1', L'1')}, {27, '1'}},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(CodesOf(c.events), c.codes) << c.name;
}

// Windows delivers characters above U+FFFF as two events. The first half must write nothing and be
// remembered by the same translator; the second completes it: 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600.
TEST(ConsoleKeysTest, ACharacterInTwoHalvesIsOneUtf8Character) {
  ConsoleKeyBytes translate;
  std::string bytes;
  translate.Append(Key(0, static_cast<wchar_t>(0xD83D)), bytes);
  EXPECT_EQ(bytes, "");
  translate.Append(Key(0, static_cast<wchar_t>(0xDE00)), bytes);
  EXPECT_EQ(bytes, "\xF0\x9F\x98\x80");  // U+1F600
}

}  // namespace
}  // namespace quav
