/*
 * Checks the CP437 code table in both directions, the rule for byte 0, how stored bytes are shown
 * on a UTF-8 or other terminal, and how a UTF-8 locale is recognised. The table tests sweep whole
 * ranges to prove its structure, while a short list of known glyphs pins values that a table wrong
 * in both directions alike would still pass. The terminal tests pair exact strings with a sweep of
 * all 256 bytes in both modes. The locale test depends on environment variables, so its fixture
 * clears them first and puts them back afterwards.
 */
#include "platform/text/code_page.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/text/utf8.h"

namespace quav {
namespace {

TEST(CodePageTest, EveryCodeRoundTrips) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    auto byte = static_cast<unsigned char>(code);
    char32_t ch = Cp437ToUnicode(byte);
    // Two codes sharing a character would leave the way back with only one answer for both.
    EXPECT_TRUE(seen.insert(ch).second) << "code " << code << " shares its character";
    EXPECT_EQ(Cp437CodeOf(ch), byte) << "code " << code;
  }
}

// Only a code's own character maps back to it; every other character, up to
// the last there is, has no code.
TEST(CodePageTest, EveryOtherCharacterHasNoCode) {
  std::set<char32_t> glyphs;
  for (int code = 1; code < 256; ++code)
    glyphs.insert(Cp437ToUnicode(static_cast<unsigned char>(code)));
  // The sweep starts past ASCII, so code 0, whose character is U+0000, need not be in the set.
  for (char32_t ch = 0x80; ch <= 0x10FFFF; ++ch) {
    if (glyphs.count(ch) == 0) {
      ASSERT_EQ(Cp437CodeOf(ch), std::nullopt) << std::hex << static_cast<unsigned>(ch);
    }
  }
}

TEST(CodePageTest, KnownGlyphs) {
  struct Case {
    unsigned char code;
    char32_t ch;
  } cases[] = {
      {0x00, 0x0000}, {0x01, 0x263A}, {0x07, 0x2022}, {0x0D, 0x266A}, {0x1B, 0x2190},
      {0x1F, 0x25BC}, {'A', 'A'},     {'~', '~'},     {0x7F, 0x2302}, {0x80, 0x00C7},
      {0x82, 0x00E9}, {0x9E, 0x20A7}, {0xB0, 0x2591}, {0xC4, 0x2500}, {0xDB, 0x2588},
      {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xFF, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.ch) << int(c.code);
}

TEST(CodePageTest, CharacterCp437LacksHasNoCode) {
  EXPECT_EQ(Cp437CodeOf(0x20AC), std::nullopt);  // euro sign
  EXPECT_EQ(Cp437CodeOf(0x2019), std::nullopt);  // right single quote
  EXPECT_EQ(Cp437CodeOf(0x2400), std::nullopt);  // symbol for null: only by the NullByte rule
  // Above U+FFFF: a lookup that kept only 16 bits would search for U+F600 instead.
  EXPECT_EQ(Cp437CodeOf(0x1F600), std::nullopt);
}

// Byte 0 by its rule; every other byte as its glyph under both.
TEST(CodePageTest, NullByteRule) {
  std::string blank;
  std::string symbol;
  // The explicit length keeps the zero byte, which would otherwise end the string after "a".
  AppendCp437AsUtf8(blank, std::string("a\0\x01", 3), NullByte::kBlank);
  AppendCp437AsUtf8(symbol, std::string("a\0\x01", 3), NullByte::kSymbol);
  EXPECT_EQ(blank, "a \xe2\x98\xba");
  EXPECT_EQ(symbol, "a\xe2\x90\x80\xe2\x98\xba");
}

TEST(CodePageTest, StoredTextInUtf8ShowsGlyphs) {
  EXPECT_EQ(StoredTextForTerminal("caf\x82", true), "caf\xc3\xa9");
  EXPECT_EQ(StoredTextForTerminal(std::string("a\0b", 3), true), "a b");
  // ESC becomes the arrow U+2190, so "[2J" stays plain text instead of clearing the screen.
  EXPECT_EQ(StoredTextForTerminal("\x01\x1b[2J", true), "\xe2\x98\xba\xe2\x86\x90[2J");
  EXPECT_EQ(StoredTextForTerminal("\x7f\xdb", true), "\xe2\x8c\x82\xe2\x96\x88");
}

TEST(CodePageTest, StoredTextInOtherCharsetsPassesPrintableBytes) {
  // 0x82 lies in the C1 range 0x80 to 0x9F and becomes '?', while 0xE9 is printable and passes
  // unchanged.
  EXPECT_EQ(StoredTextForTerminal("A\x1b[31m\x82\xe9", false), "A?[31m?\xe9");
  // 0x9B alone can open a control sequence, as ESC [ does. The literal is split so that the hex
  // escape does not swallow the 2.
  EXPECT_EQ(StoredTextForTerminal("\x9b"
                                  "2J\x7f\xa0",
                                  false),
            "?2J?\xa0");
}

// Whatever a data file holds, no byte of it reaches the terminal as a control
// character: neither raw (C0, DEL, C1) nor, in UTF-8, as a control code point.
TEST(CodePageTest, ControlBytesAreNeverWrittenRaw) {
  for (bool utf8 : {true, false}) {
    for (int code = 0; code < 256; ++code) {
      std::string out = StoredTextForTerminal(std::string(1, static_cast<char>(code)), utf8);
      for (char c : out) {
        auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << "code " << code << " utf8 " << utf8;
        // Checked only outside UTF-8, where these bytes are controls; in UTF-8 they are ordinary
        // continuation bytes.
        if (!utf8) {
          EXPECT_FALSE(byte >= 0x80 && byte < 0xA0) << "code " << code;
        }
      }
      if (utf8) {
        Utf8Decoder decoder;
        int characters = 0;
        for (char c : out) {
          Utf8Step step = decoder.Feed(static_cast<unsigned char>(c));
          ASSERT_NE(step.kind, Utf8Step::kInvalid) << "code " << code;
          if (step.kind == Utf8Step::kChar) {
            ++characters;
            EXPECT_FALSE(step.ch >= 0x80 && step.ch < 0xA0) << "code " << code;
          }
        }
        // One stored byte shows as exactly one character, with no sequence left unfinished.
        EXPECT_EQ(characters, 1) << "code " << code;
        EXPECT_FALSE(decoder.Pending());
      }
    }
  }
}

// Starts each test with none of the three locale variables set, whatever the caller's environment
// holds.
class LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      // The flag tells an unset variable from an empty one, and the value is copied because
      // unsetenv may invalidate the pointer.
      saved_.push_back({name, value != nullptr, value != nullptr ? value : ""});
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const Saved& s : saved_) {
      if (s.set) {
        setenv(s.name, s.value.c_str(), 1);
      } else {
        unsetenv(s.name);
      }
    }
  }
  struct Saved {
    const char* name;
    bool set;
    std::string value;
  };
  std::vector<Saved> saved_;
};

TEST_F(LocaleTest, TellsUtf8FromOtherCharsets) {
  struct Case {
    const char* variable;
    const char* value;
    bool utf8;
  } cases[] = {
      {"LC_ALL", "C.UTF-8", true},
      {"LANG", "C.UTF-8", true},
      {"LC_ALL", "C", false},
      {"LANG", "POSIX", false},
      {"LC_ALL", "xx_YY.UTF-8", true},  // not installed: the name still says so
      {"LANG", "xx_YY.ISO-8859-1", false},
  };
  // Copied, since a later setlocale call may overwrite the returned text; the check must leave the
  // program's locale as it was.
  std::string before = std::setlocale(LC_ALL, nullptr);
  for (const Case& c : cases) {
    setenv(c.variable, c.value, 1);
    EXPECT_EQ(LocaleIsUtf8(), c.utf8) << c.variable << "=" << c.value;
    // A leftover LC_ALL would override the LANG of the next case.
    unsetenv(c.variable);
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
}  // namespace quav
