/*
 * Checks how text is made fit to stand in a message. A table of inputs goes through
 * QuotedForMessage, which escapes and then limits the length, and a separate test puts longer text
 * through EscapedForMessage, which escapes alone. Control bytes and delete become a backslash, x
 * and two hex digits, and a backslash is doubled.
 */
#include "platform/text/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quav {
namespace {

struct QuoteCase {
  const char* name;
  std::string text;
  std::string quoted;
};

class QuotedForMessageTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(QuotedForMessageTest, EscapesAndCuts) {
  EXPECT_EQ(QuotedForMessage(GetParam().text), GetParam().quoted);
}

// The limit is 60 bytes before the dots. After 58 letters, the four characters of an escape would
// reach 62 and a three-byte UTF-8 character 61, so each is dropped whole. Literals are split
// before "2J" because the hex escape would otherwise take in the 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuotedForMessageTest,
    testing::Values(
        QuoteCase{"Plain", "4242", "4242"},
        QuoteCase{"EscapeSequence", "\x1b]0;title", "\\x1b]0;title"},
        QuoteCase{"ControlsAndDelete", std::string("a\0b\tc\x7f", 6), "a\\x00b\\x09c\\x7f"},
        QuoteCase{"Backslash", "a\\b", "a\\\\b"},
        QuoteCase{"C1AsUtf8",
                  "x\xc2\x9b"
                  "2J",
                  "x\\xc2\\x9b2J"},
        QuoteCase{"C1AsLoneByte",
                  "x\x9b"
                  "2J",
                  "x\\x9b2J"},
        QuoteCase{"Utf8Kept", "caf\xc3\xa9 \xe2\x99\xaa", "caf\xc3\xa9 \xe2\x99\xaa"},
        QuoteCase{"LatinByteKept", "\xe9t\xe9", "\xe9t\xe9"},
        QuoteCase{"AtLimit", std::string(60, 'x'), std::string(60, 'x')},
        QuoteCase{"PastLimit", std::string(100000, 'x'), std::string(60, 'x') + "..."},
        QuoteCase{"EscapeNotSplit", std::string(58, 'x') + "\x1b", std::string(58, 'x') + "..."},
        QuoteCase{"Utf8NotSplit", std::string(58, 'x') + "\xe2\x99\xaa",
                  std::string(58, 'x') + "..."}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Text with a bound of its own is escaped exactly as above and never cut.
TEST(EscapedForMessageTest, EscapesAsQuotedDoesAndKeepsEveryByte) {
  EXPECT_EQ(EscapedForMessage(std::string(70, 'N')), std::string(70, 'N'));
  EXPECT_EQ(EscapedForMessage(std::string(69, 'N') + "\x1b"), std::string(69, 'N') + "\\x1b");
  EXPECT_EQ(EscapedForMessage("a\\b\xc2\x9b"), "a\\\\b\\xc2\\x9b");
}

}  // namespace
}  // namespace quav
