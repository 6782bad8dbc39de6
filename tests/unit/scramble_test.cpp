/*
 * Checks that ScrambleText adds ScrambleOffset to each character, wrapping at 256, and that
 * UnscrambleText undoes it. Both work in place and go by the stored length, leaving the length
 * byte and the characters beyond it alone.
 */
#include "songfile/scramble.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "songfile/counted_text.h"
#include "tests/support/song_record_codec.h"

namespace quav {
namespace {

TEST(ScrambleTest, EveryByteValueSurvivesTheRoundTripWrapAroundIncluded) {
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<std::uint8_t>(value);
    CountedText<75> text;
    text.Chars()[0] = byte;
    text.SetStoredLength(1);
    ScrambleText(text);
    EXPECT_EQ(text.Chars()[0], static_cast<std::uint8_t>((value + ScrambleOffset) % 256));
    EXPECT_EQ(text.Length(), 1u);  // the length byte is never scrambled
    UnscrambleText(text);
    EXPECT_EQ(text.Chars()[0], byte);
  }
}

TEST(ScrambleTest, TouchesOnlyTheCharactersWithinTheLength) {
  CountedText<160> text;
  text.Chars().fill(7);
  text.SetStoredLength(3);
  ScrambleText(text);
  // Compared without wrapping, so this holds only while 7 + ScrambleOffset stays below 256.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(text.Chars()[i], 7 + ScrambleOffset);
  for (std::size_t i = 3; i < 160; ++i) ASSERT_EQ(text.Chars()[i], 7) << i;
}

}  // namespace
}  // namespace quav
