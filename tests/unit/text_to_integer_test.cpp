/*
 * Checks the conversion of decimal and "$" hexadecimal text to 32-bit integers, where bad text
 * gives 0, together with the cut to 16 bits and the variant that returns no value for bad text.
 */
#include "platform/text/text_to_integer.h"

#include <gtest/gtest.h>

namespace quav {
namespace {

struct Case {
  const char* text;
  std::int32_t expected;
};

class TextToIntegerTest : public ::testing::TestWithParam<Case> {};

TEST_P(TextToIntegerTest, Converts) {
  EXPECT_EQ(TextToInteger(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Leading blanks are skipped, but a tab or a blank after the sign is bad. Values out of range give
// 0 and do not wrap: "$80000000" is 2147483648, one too many, so it does not become negative.
INSTANTIATE_TEST_SUITE_P(
    Table, TextToIntegerTest,
    ::testing::Values(Case{"", 0}, Case{"0", 0}, Case{"00", 0}, Case{"7", 7}, Case{"123", 123},
                      Case{"   42", 42}, Case{"+5", 5}, Case{"-17", -17}, Case{" -3", -3},
                      Case{"3 ", 0},  // a trailing blank is a bad character
                      Case{"- 3", 0}, Case{"+", 0}, Case{"-", 0}, Case{"abc", 0}, Case{"12a", 0},
                      Case{"1.5", 0}, Case{"$ff", 255}, Case{"$FF", 255}, Case{"-$10", -16},
                      Case{"$", 0}, Case{"$g", 0}, Case{"2147483647", 2147483647},
                      Case{"2147483648", 0}, Case{"-2147483648", INT32_MIN}, Case{"-2147483649", 0},
                      Case{"$7FFFFFFF", 2147483647}, Case{"$80000000", 0},
                      Case{"99999999999999999999", 0}, Case{"65539", 65539}, Case{"\t5", 0}));

TEST(Low16Test, KeepsTheLowBitsAsASignedValue) {
  // 65539 is 65536 + 3, so 3 remains; 32768 sets only the sign bit of the 16.
  EXPECT_EQ(Low16(65539), 3);
  EXPECT_EQ(Low16(32768), -32768);
  EXPECT_EQ(Low16(-1), -1);
  EXPECT_EQ(Low16(65536), 0);
  EXPECT_EQ(Low16(4242), 4242);
}

TEST(ParseIntegerTest, TellsAWrittenZeroFromABadText) {
  EXPECT_EQ(ParseInteger("0"), 0);
  EXPECT_EQ(ParseInteger("$0"), 0);
  EXPECT_FALSE(ParseInteger("x").has_value());
  EXPECT_FALSE(ParseInteger("").has_value());
}

}  // namespace
}  // namespace quav
