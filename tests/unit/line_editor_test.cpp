/*
 * Feeds key codes to a LineEditor and checks both the text it keeps and the echo its answers call
 * for. Edit turns each LineEdit into echo characters and stops at the first Enter. The table in
 * Cases gives the keys, the length limit and both expected strings.
 */
#include "platform/terminal/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav {
namespace {

struct Edited {
  std::string text;
  std::string echo;
  bool ended = false;
};

Edited Edit(const std::vector<int>& keys, std::size_t maxChars) {
  LineEditor editor(maxChars);
  Edited result;
  for (int key : keys) {
    LineEdit edit = editor.Feed(key);
    switch (edit.kind) {
      case LineEdit::kIgnored: break;
      case LineEdit::kAdded: result.echo += edit.character; break;
      case LineEdit::kErased: result.echo += kEraseEcho; break;
      case LineEdit::kRefused: result.echo += kBellEcho; break;
      case LineEdit::kEnded:
        result.echo += kEnterEcho;
        result.ended = true;
        break;
    }
    // The break inside the switch leaves only the switch, so the loop needs this one. Keys after
    // Enter are not fed.
    if (result.ended) break;
  }
  result.text = editor.Text();
  return result;
}

std::vector<int> Keys(const std::string& text) {
  std::vector<int> keys;
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

// With limit 2, abc then backspace and d gives ad: c is refused with a bell, the backspace removes
// b, and d fits again. In 0, 13 the 13 belongs to the pair and must not end the line.
TEST(LineEditorTest, Cases) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    std::size_t maxChars;
    std::string text;
    std::string echo;
  } cases[] = {
      {"plain", Keys("abc\r"), 10, "abc", "abc\n"},
      {"LF ends too", Keys("abc\n"), 10, "abc", "abc\n"},
      {"empty line", Keys("\r"), 10, "", "\n"},
      {"limit refuses with bell", Keys("abcdef\r"), 3, "abc", "abc\a\a\a\n"},
      {"limit 0", Keys("ab\r"), 0, "", "\a\a\n"},
      {"backspace", Keys("ab\b\bc\r"), 10, "c", "ab\b \b\b \bc\n"},
      {"backspace on empty line", Keys("\bx\r"), 10, "x", "x\n"},
      {"room again after backspace", Keys("abc\bd\r"), 2, "ad", "ab\a\b \bd\n"},
      {"two-code key ignored as a pair", {'x', 0, 83, 'y', 0, 72, 13}, 10, "xy", "xy\n"},
      {"two-code key whose scan code is Enter", {0, 13, 'z', 13}, 10, "z", "z\n"},
      {"control codes ignored", {1, 9, 27, 127, 'a', 13}, 10, "a", "a\n"},
      {"CP437 codes kept", {0x82, 0xB0, 0xFF, 13}, 10, "\x82\xb0\xff", "\x82\xb0\xff\n"},
      {"blanks kept", Keys("  a \r"), 10, "  a ", "  a \n"},
  };
  for (const Case& c : cases) {
    Edited edited = Edit(c.keys, c.maxChars);
    EXPECT_TRUE(edited.ended) << c.name;
    EXPECT_EQ(edited.text, c.text) << c.name;
    EXPECT_EQ(edited.echo, c.echo) << c.name;
  }
}

}  // namespace
}  // namespace quav
