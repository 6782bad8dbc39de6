#include "platform/text/ascii_text.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace quav::test {
namespace {

TEST(NamesEqualIgnoringCaseTest, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(NamesEqualIgnoringCase("Songs.Tmp", "SONGS.TMP"));
  EXPECT_FALSE(NamesEqualIgnoringCase("SONGS.TMP", "SONGS.TM"));
  EXPECT_FALSE(NamesEqualIgnoringCase("[", "{"));  // 0x5B and 0x7B are not letters
  EXPECT_FALSE(NamesEqualIgnoringCase("\xc3\xa9", "\xc3\x89"));
}

TEST(AsciiCaseTest, ChangesOnlyTheAsciiLetters) {
  // '@' and '[' stand next to 'A' and 'Z', '`' and '{' next to 'a' and 'z'.
  const std::string_view mixed = "@AZ[`az{ \xc3\xa9\xc3\x89 9";
  EXPECT_EQ(LowerAsciiText(mixed), "@az[`az{ \xc3\xa9\xc3\x89 9");
  EXPECT_EQ(UpperAsciiText(mixed), "@AZ[`AZ{ \xc3\xa9\xc3\x89 9");
}

TEST(HexDigitsTest, ReadEitherCaseAndNothingElse) {
  struct Case {
    char c;
    int value;
  };
  const Case cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'f', 15},  {'A', 10},
                        {'F', 15}, {'/', -1}, {':', -1}, {'`', -1},  {'g', -1},
                        {'@', -1}, {'G', -1}, {' ', -1}, {'\0', -1}, {'\xff', -1}};
  for (const Case& c : cases) EXPECT_EQ(HexDigitValue(c.c), c.value) << c.c;
}

TEST(HexDigitsTest, WriteTwoDigitsABytePaddedInTheCaseAsked) {
  std::string out;
  for (const int byte : {0x00, 0x0A, 0x7F, 0xA0, 0xFF})
    AppendHexByte(out, static_cast<unsigned char>(byte));
  EXPECT_EQ(out, "000a7fa0ff");
  out.clear();
  AppendHexByte(out, 0xAB, HexLetters::kCapital);
  AppendHexByte(out, 0x0C, HexLetters::kCapital);
  EXPECT_EQ(out, "AB0C");
  EXPECT_EQ(HexDigit(0x1Fu), 'f');  // only the low four bits count
}

TEST(TrimTest, TakesBlanksFromBothEndsOnly) {
  EXPECT_EQ(TrimmedOfSpacesAndTabs(" \t a b \t"), "a b");
  EXPECT_EQ(TrimmedOfSpacesAndTabs(" \t "), "");
  EXPECT_EQ(TrimmedOfSpacesAndTabs("\na\r"), "\na\r");  // line ends are not HTTP's blanks
  EXPECT_EQ(TrimmedBy("\x01\r key = 1\x1f", IsBlankOrControl), "key = 1");
  EXPECT_EQ(TrimmedBy("\x7f", IsBlankOrControl), "\x7f");  // DEL is above the blank
}

}  // namespace
}  // namespace quav::test
