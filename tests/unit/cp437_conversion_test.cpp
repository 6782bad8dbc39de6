#include "platform/text/cp437_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/code_page.h"
#include "platform/text/look_alikes.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

std::string AllBytes() {
  std::string bytes;
  for (int code = 0; code < 256; ++code) bytes.push_back(static_cast<char>(code));
  return bytes;
}

std::string ToUtf8(std::string_view cp437) {
  std::string utf8;
  AppendCp437AsUtf8(utf8, cp437, NullByte::kSymbol);
  return utf8;
}

struct Converted {
  std::string bytes;
  Cp437Problems problems;
};

Converted ToCp437(std::string_view utf8, Cp437Options options = {}) {
  Converted result;
  result.bytes = "kept:";  // what was there before stays
  AppendUtf8AsCp437(result.bytes, utf8, options, result.problems);
  EXPECT_EQ(result.bytes.substr(0, 5), "kept:");
  result.bytes.erase(0, 5);
  return result;
}

// Every byte goes out as one character and comes back as itself; the control
// bytes as their CP437 glyphs, never as control characters.
TEST(Cp437ConversionTest, EveryByteRoundTrips) {
  const std::string bytes = AllBytes();
  const std::string utf8 = ToUtf8(bytes);
  Utf8Decoder decoder;
  int characters = 0;
  for (char c : utf8) {
    Utf8Step step = decoder.Feed(static_cast<unsigned char>(c));
    ASSERT_NE(step.kind, Utf8Step::kInvalid);
    if (step.kind == Utf8Step::kChar) {
      ++characters;
      EXPECT_FALSE(step.ch < 0x20 || step.ch == 0x7F) << std::hex << static_cast<unsigned>(step.ch);
    }
  }
  EXPECT_EQ(characters, 256);
  const Converted back = ToCp437(utf8);
  EXPECT_FALSE(back.problems.Any());
  EXPECT_EQ(back.bytes, bytes);
}

TEST(Cp437ConversionTest, KnownForms) {
  struct Case {
    std::string stored;
    std::string utf8;
  } cases[] = {
      {"Plain", "Plain"},
      {std::string("a\0b", 3),
       "a\xe2\x90\x80"
       "b"},  // U+2400
      {"caf\x82", "caf\xc3\xa9"},
      {"\x01\x09\x0d\x0a", "\xe2\x98\xba\xe2\x97\x8b\xe2\x99\xaa\xe2\x97\x99"},
      {"\x7f", "\xe2\x8c\x82"},
      {"\xff", "\xc2\xa0"},
      {"\xab \xf8", "\xc2\xbd \xc2\xb0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToUtf8(c.stored), c.utf8);
    EXPECT_EQ(ToCp437(c.utf8).bytes, c.stored);
  }
}

TEST(Cp437ConversionTest, PlainControlCharactersAreTheirOwnBytes) {
  struct Case {
    std::string utf8;
    std::string stored;
  } cases[] = {
      {"a\tb", "a\tb"},
      {"\r\n", "\r\n"},
      {std::string("\0", 1), std::string("\0", 1)},
      {"\xe2\x90\x80\xe2\x90\x80", std::string("\0\0", 2)},
  };
  for (const Case& c : cases) {
    const Converted result = ToCp437(c.utf8);
    EXPECT_FALSE(result.problems.Any());
    EXPECT_EQ(result.bytes, c.stored);
  }
}

// Under the blank rule nothing becomes byte 0: U+2400 is a character CP437
// lacks like any other.
TEST(Cp437ConversionTest, BlankRuleStoresNoZeroByte) {
  const Converted result = ToCp437("\xe2\x90\x80", {.nullByte = NullByte::kBlank});
  EXPECT_EQ(result.bytes, "?");
  EXPECT_EQ(result.problems.missing, (std::vector<MissingCharacter>{{1, 0x2400}}));
}

// Each character CP437 lacks, by its position in characters (not bytes);
// the first invalid byte, where it is and what it is.
TEST(Cp437ConversionTest, ProblemsSayWhereAndWhat) {
  struct Case {
    std::string utf8;
    std::string bytes;
    std::vector<MissingCharacter> missing;
    std::size_t invalidAt;
    unsigned char invalidByte;
  } cases[] = {
      {"5\xe2\x82\xac", "5?", {{2, 0x20AC}}, 0, 0},
      {"\xc3\xa9\xe2\x82\xac x \xf0\x9f\x8e\xb5!", "\x82? x ?!", {{2, 0x20AC}, {6, 0x1F3B5}}, 0, 0},
      {"a\xff"
       "b",
       "a?b",
       {},
       2,
       0xFF},
      {"ab\xc3", "ab?", {}, 3, 0xC3},  // cut short at the end
      {"\xc3"
       "A",
       "?A",
       {},
       1,
       0xC3},  // cut short by the next character
      {"\xc3"
       "\xc3\xa9",
       "?\x82",
       {},
       1,
       0xC3},                                // and that one is whole
      {"\xc0\xaf", "??", {}, 1, 0xC0},       // overlong '/'
      {"\xed\xa0\x80", "???", {}, 1, 0xED},  // a surrogate
      {"x\xe2\x82\xac\x92", "x??", {{2, 0x20AC}}, 3, 0x92},
  };
  for (const Case& c : cases) {
    const Converted result = ToCp437(c.utf8);
    EXPECT_EQ(result.bytes, c.bytes) << c.utf8;
    EXPECT_EQ(result.problems.missing, c.missing) << c.utf8;
    EXPECT_EQ(result.problems.missingCount, c.missing.size()) << c.utf8;
    EXPECT_EQ(result.problems.invalidAt, c.invalidAt) << c.utf8;
    EXPECT_EQ(result.problems.invalidByte, c.invalidByte) << c.utf8;
  }
}

TEST(Cp437ConversionTest, ManyMissingCharactersAreCountedPastTheKeptOnes) {
  std::string utf8;
  for (int i = 0; i < 20; ++i) utf8 += "\xe2\x82\xac";
  const Converted result = ToCp437(utf8);
  EXPECT_EQ(result.problems.missing.size(), Cp437Problems::kMissingKept);
  EXPECT_EQ(result.problems.missingCount, 20u);
  EXPECT_EQ(result.bytes, std::string(20, '?'));
}

TEST(Cp437ConversionTest, LookAlikesStandForTypographicMarks) {
  struct Case {
    std::string utf8;
    std::size_t fitTo;
    std::string bytes;
    Cp437StandIns standIns;  // each character stored in place of another, counted once
  } cases[] = {
      {"Don\xe2\x80\x99t Stop", 75, "Don't Stop", {1, 0}},
      {"\xe2\x80\x9cQuoted\xe2\x80\x9d \xe2\x80\x98single\xe2\x80\x99",
       75,
       "\"Quoted\" 'single'",
       {4, 0}},
      {"1990\xe2\x80\x93"
       "99 \xe2\x80\x94 live",
       75,
       "1990-99 - live",
       {2, 0}},
      {"Wait\xe2\x80\xa6", 75, "Wait...", {1, 0}},
      {"Wait\xe2\x80\xa6", 7, "Wait...", {1, 0}},  // fits exactly
      {"Wait\xe2\x80\xa6", 6, "Wait.", {1, 0}},    // does not: one dot
      {"a\xe2\x80\xa6"
       "b\xe2\x80\xa6",
       5,
       "a.b.",
       {2, 0}},                               // then every ellipsis is one
      {"5 \xe2\x82\xac", 75, "5 ?", {0, 1}},  // no look-alike
      {"\xe2\x82\xac\xe2\x80\x99\xf0\x9f\x8e\xb5", 75, "?'?", {1, 2}},
      {"caf\xc3\xa9", 75, "caf\x82", {0, 0}},                // a CP437 form wins
      {"a\xe2\x90\x80", 75, std::string("a\0", 2), {0, 0}},  // the symbol for byte 0 is its own
      {"\xc2\xab"
       "x"
       "\xc2\xbb",
       75,
       "\xae"
       "x"
       "\xaf",
       {0, 0}},
  };
  for (const Case& c : cases) {
    const Converted result = ToCp437(c.utf8, {.lookAlikes = true, .fitTo = c.fitTo});
    EXPECT_EQ(result.bytes, c.bytes) << c.utf8;
    EXPECT_FALSE(result.problems.Any()) << c.utf8;
    EXPECT_EQ(result.problems.standIns.lookAlikes, c.standIns.lookAlikes) << c.utf8;
    EXPECT_EQ(result.problems.standIns.questionMarks, c.standIns.questionMarks) << c.utf8;
  }
  // Invalid input is never hidden, look-alikes or not.
  EXPECT_EQ(ToCp437("a\xff", {.lookAlikes = true}).problems.invalidAt, 2u);
  // Without look-alikes nothing stands in: the characters are problems.
  const Converted strict = ToCp437("\xe2\x80\x99\xe2\x82\xac");
  EXPECT_EQ(strict.problems.missingCount, 2u);
  EXPECT_EQ(strict.problems.standIns.Total(), 0u);
}

// The table has no entry for a character CP437 has, so a look-alike never
// replaces a character that could be stored as it is.
TEST(Cp437ConversionTest, NoLookAlikeForACharacterCp437Has) {
  for (int code = 0; code < 256; ++code) {
    const char32_t ch = Cp437ToUnicode(static_cast<unsigned char>(code));
    EXPECT_EQ(Cp437LookAlike(ch), "") << code;
  }
  for (char32_t ch :
       {U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2013', U'\u2014', U'\u2026'}) {
    EXPECT_NE(Cp437LookAlike(ch), "") << std::hex << static_cast<unsigned>(ch);
  }
}

TEST(Cp437ConversionTest, DescriptionNamesEachCharacterBesideItsCodePoint) {
  const auto described = [](std::string_view utf8) {
    return DescribeCp437Problems(ToCp437(utf8).problems);
  };
  EXPECT_EQ(described("fine"), "");
  EXPECT_EQ(described("Don\xe2\x80\x99t"),
            "character 4 \"\xe2\x80\x99\" (U+2019) has no CP437 form");
  EXPECT_EQ(described("\xe2\x80\x9cHi\xe2\x80\x9d \xe2\x82\xac"),
            "characters 1 \"\xe2\x80\x9c\" (U+201C), 4 \"\xe2\x80\x9d\" (U+201D) and 6 "
            "\"\xe2\x82\xac\" (U+20AC) have no CP437 form");
  // A control or direction mark is never written as itself.
  EXPECT_EQ(described("a\xc2\x9b"
                      "b\xe2\x80\xae"),
            "characters 2 U+009B and 4 U+202E have no CP437 form");
  std::string many;
  for (int i = 0; i < 10; ++i) many += "\xe2\x82\xac";
  EXPECT_NE(described(many).find(", 8 \"\xe2\x82\xac\" (U+20AC) and 2 more have no"),
            std::string::npos);
  EXPECT_EQ(described("caf\x82"), "invalid UTF-8 at character 4 (byte 0x82)");
}

}  // namespace
}  // namespace quav
