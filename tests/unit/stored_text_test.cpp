/*
 * Checks the conversion between stored CP437 bytes and UTF-8 in both directions. Going out, each
 * byte becomes one visible character; coming back, those characters give the same bytes, and some
 * further forms are accepted as well. Input that cannot be stored still yields bytes, with '?' in
 * the gaps, beside a text naming the first problem.
 */
#include "interchange/stored_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

std::string AllBytes() {
  std::string bytes;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop.
  for (int code = 0; code < 256; ++code) bytes.push_back(static_cast<char>(code));
  return bytes;
}

// Every byte goes out as one character and comes back as itself; the control
// bytes as their CP437 glyphs, never as control characters.
TEST(StoredTextTest, EveryByteRoundTrips) {
  const std::string bytes = AllBytes();
  const std::string utf8 = StoredToUtf8(bytes);
  Utf8Decoder decoder;
  int characters = 0;
  // The decoder takes one byte at a time, so a character of several bytes is counted once, at the
  // step that completes it.
  for (char c : utf8) {
    Utf8Step step = decoder.Feed(static_cast<unsigned char>(c));
    ASSERT_NE(step.kind, Utf8Step::kInvalid);
    if (step.kind == Utf8Step::kChar) {
      ++characters;
      EXPECT_FALSE(step.ch < 0x20 || step.ch == 0x7F) << std::hex << static_cast<unsigned>(step.ch);
    }
  }
  EXPECT_EQ(characters, 256);
  StoredTextResult back = Utf8ToStored(utf8, false);
  EXPECT_EQ(back.problem, "");
  EXPECT_EQ(back.bytes, bytes);
  // Zero is left out of this direct check; its form, U+2400, is covered by KnownForms.
  for (int code = 1; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte)), byte) << code;
  }
}

// Each pair must hold in both directions. The string with a zero byte needs its explicit length,
// or it would end after the 'a'.
TEST(StoredTextTest, KnownForms) {
  struct Case {
    std::string stored;
    std::string utf8;
  } cases[] = {
      {"Plain", "Plain"},
      {std::string("a\0b", 3), "a\xe2\x90\x80" "b"},  // U+2400
      {"caf\x82", "caf\xc3\xa9"},
      {"\x01\x09\x0d\x0a", "\xe2\x98\xba\xe2\x97\x8b\xe2\x99\xaa\xe2\x97\x99"},
      {"\x7f", "\xe2\x8c\x82"},
      {"\xff", "\xc2\xa0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StoredToUtf8(c.stored), c.utf8);
    EXPECT_EQ(Utf8ToStored(c.utf8, false).bytes, c.stored);
  }
}

// These hold one way only: a typed tab is stored as 0x09, yet 0x09 goes out as U+25CB, so the way
// back is not checked.
TEST(StoredTextTest, TypedFormsAlsoStore) {
  struct Case {
    std::string utf8;
    std::string stored;
  } cases[] = {
      {"a\tb", "a\tb"},  // plain ASCII control characters are their own bytes
      {"\r\n", "\r\n"},
      {std::string("\0", 1), std::string("\0", 1)},
      {"\xe2\x90\x80\xe2\x90\x80", std::string("\0\0", 2)},
  };
  for (const Case& c : cases) {
    StoredTextResult result = Utf8ToStored(c.utf8, false);
    EXPECT_EQ(result.problem, "");
    EXPECT_EQ(result.bytes, c.stored);
  }
}

TEST(StoredTextTest, ProblemsNameWhatFailed) {
  struct Case {
    std::string utf8;
    bool lossy;
    std::string bytes;
    std::string problem;
  } cases[] = {
      {"5\xe2\x82\xac", false, "5?", "character U+20AC has no CP437 form"},
      {"5\xe2\x82\xac", true, "5?", ""},
      {"\xf0\x9f\x8e\xb5!", false, "?!", "character U+1F3B5 has no CP437 form"},
      {"\xf0\x9f\x8e\xb5!", true, "?!", ""},
      {"a\xff" "b", false, "a?b", "invalid UTF-8"},
      {"a\xff" "b", true, "a?b", "invalid UTF-8"},  // lossy never hides broken input
      {"ab\xc3", true, "ab?", "invalid UTF-8"},
      {"\xc0\xaf", false, "??", "invalid UTF-8"},        // overlong '/'
      {"\xed\xa0\x80", false, "???", "invalid UTF-8"},   // a surrogate
      {"\xe2\x82\xac\xff", false, "??", "character U+20AC has no CP437 form"},  // the first
  };
  for (const Case& c : cases) {
    StoredTextResult result = Utf8ToStored(c.utf8, c.lossy);
    EXPECT_EQ(result.problem, c.problem) << c.utf8;
    EXPECT_EQ(result.bytes, c.bytes) << c.utf8;
  }
}

}  // namespace
}  // namespace quav
