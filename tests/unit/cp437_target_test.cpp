// The conversion straight into a shifted field of fixed room, against a plain
// model of it: Utf8Decoder a byte at a time and the code table a character
// at a time. The texts mix ASCII runs of every length (so every block, word
// and tail path is taken at every alignment) with accented letters, missing
// characters and each kind of broken UTF-8.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/code_page.h"
#include "platform/text/cp437_conversion.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

struct Model {
  std::string bytes;  // plain, not shifted, all of them
  Cp437Problems problems;
};

Model Modelled(std::string_view utf8) {
  Model model;
  std::size_t characters = 0;
  unsigned char lead = 0;
  const auto invalid = [&](unsigned char byte) {
    if (model.problems.invalidAt == 0) {
      model.problems.invalidAt = characters;
      model.problems.invalidByte = byte;
    }
    model.bytes.push_back('?');
  };
  Utf8Decoder decoder;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (!decoder.Pending()) {
      lead = byte;
      ++characters;
    }
    const Utf8Step step = decoder.Feed(byte);
    if (step.kind == Utf8Step::kInvalid) invalid(step.retry ? lead : byte);
    if (!step.retry) ++i;
    if (step.kind != Utf8Step::kChar) continue;
    if (step.ch == kNullSymbol) {
      model.bytes.push_back('\0');
    } else if (const std::optional<unsigned char> code = Cp437CodeOf(step.ch)) {
      model.bytes.push_back(static_cast<char>(*code));
    } else {
      if (model.problems.missing.size() < Cp437Problems::kMissingKept) {
        model.problems.missing.push_back({characters, step.ch});
      }
      ++model.problems.missingCount;
      model.bytes.push_back('?');
    }
  }
  if (decoder.Reset()) invalid(lead);
  return model;
}

std::vector<std::string> Texts() {
  const std::vector<std::string> pieces = {
      "\xc3\xa9",  // é, two bytes
      "\xc3\x9f",  // ß
      "\xc4\x80",  // Ā, two bytes without a CP437 form
      // Runs of two-byte characters long enough to go eight at a time (the
      // first has capitals with codes of their own one bit away).
      "\xc3\xa9\xc3\xbc\xc3\xb1\xc3\xa4\xc3\xb6\xc3\xa7\xc3\xa5\xc3\xa6\xc3\xa9",
      "\xc3\xa9\xc3\xbc\xc3\xb1\xc3\x9f\xc3\xa1\xc3\xad\xc3\xb3\xc3\xba\xc3\xa2",
      "\xc3\xa9\xc3\xbc\xc3\xb1\xc4\x80\xc3\xa1\xc3\xad\xc3\xb3\xc3\xba\xc3\xa2",
      "\xc3\xa9\xc3\xbc\xc3\xb1\xc3\x9f\xc3\xa1\xc3\xad\xc3\xb3\xc3\xba\xc3\xa2\xc3\xa9\xc3\xbc\xc3"
      "\xb1\xc3\x9f\xc3\xa1\xc3\xad\xc3\xb3\xc3\xba",
      "\xe2\x96\x91",      // a shade block, three bytes with a CP437 code
      "\xe2\x82\xac",      // €, no CP437 form
      "\xf0\x9f\x8e\xb5",  // a four-byte character
      "\xe2\x90\x80",      // the symbol for null, byte 0
      // Twenty-four, long enough to go sixteen at a time, with a character
      // lacking a code in the second half of the sixteen.
      "\xc3\xa9\xc3\xbc\xc3\xb1\xc3\x9f\xc3\xa1\xc3\xad\xc3\xb3\xc3\xba\xc3\xa2\xc3\xa9\xc3\xbc"
      "\xc3\xb1\xc4\x80\xc3\xa1\xc3\xad\xc3\xb3\xc3\xba\xc3\xa2\xc3\xa9\xc3\xbc\xc3\xb1\xc3\x9f"
      "\xc3\xa1\xc3\xad",
      "\xc1\xa9",  // an overlong form of an ASCII letter
      "\xc3\xa9\xc3\xbc\xc3\xb1\xc1\xa9\xc3\xa1\xc3\xad\xc3\xb3\xc3\xba\xc3\xa2",  // one in a run
      "\xc3",          // a lead byte alone
      "\xe2\x82",      // cut short
      "\x80",          // a continuation byte alone
      "\xed\xa0\x80",  // a surrogate
      "\xe0\x80\x80",  // an overlong form
      "\xff",
  };
  std::vector<std::string> texts = {""};
  for (std::size_t run = 1; run <= 40; ++run)
    texts.push_back(std::string(run, static_cast<char>('a' + run % 26)));
  // Every two-byte sequence whose bytes could lead and follow (the
  // characters, overlong forms and all), one after another, a hundred to a
  // text so that each fits the field.
  std::string pairs;
  for (unsigned lead = 0xC0; lead <= 0xDF; ++lead) {
    for (unsigned continuation = 0x80; continuation <= 0xBF; ++continuation) {
      pairs.push_back(static_cast<char>(lead));
      pairs.push_back(static_cast<char>(continuation));
      if (pairs.size() == 200) texts.push_back(std::move(pairs)), pairs.clear();
    }
  }
  texts.push_back(pairs);
  std::mt19937 random(437);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int parts = 1 + static_cast<int>(random() % 6);
    for (int p = 0; p < parts; ++p) {
      if (random() % 2 == 0) {
        const std::size_t run = random() % 35;
        for (std::size_t k = 0; k < run; ++k)
          text.push_back(static_cast<char>(' ' + random() % 95));
      } else {
        text += pieces[random() % pieces.size()];
      }
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(Cp437TargetTest, WritesWhatTheModelDoesShiftedAndWithinTheRoom) {
  constexpr std::uint8_t kShift = 53;
  constexpr std::uint8_t kGuard = 0xA5;
  for (const std::string& text : Texts()) {
    const Model model = Modelled(text);
    for (const std::size_t room : {std::size_t{200}, model.bytes.size(), std::size_t{9}}) {
      SCOPED_TRACE(testing::Message() << "room " << room << ", text \"" << text << '"');
      std::array<std::uint8_t, 232> field;
      field.fill(kGuard);
      Cp437Problems problems;
      const std::size_t length = ConvertUtf8ToCp437(
          text, {}, {.at = field.data(), .room = room, .shift = kShift}, problems);
      ASSERT_EQ(length, model.bytes.size());
      for (std::size_t i = 0; i < std::min(length, room); ++i) {
        ASSERT_EQ(field[i], static_cast<std::uint8_t>(model.bytes[i] + kShift)) << "byte " << i;
      }
      for (std::size_t i = room; i < field.size(); ++i) {
        ASSERT_EQ(field[i], kGuard) << "byte " << i << " is past the room";
      }
      EXPECT_EQ(problems.invalidAt, model.problems.invalidAt);
      if (model.problems.invalidAt != 0) {
        EXPECT_EQ(problems.invalidByte, model.problems.invalidByte);
      }
      EXPECT_EQ(problems.missing, model.problems.missing);
      EXPECT_EQ(problems.missingCount, model.problems.missingCount);
    }
  }
}

// The fitting of "..." to the room counts against fitTo, the long form kept
// while it fits; a text past the room is counted whole.
TEST(Cp437TargetTest, LookAlikesFitToTheFieldAndLengthCountsPastTheRoom) {
  std::array<std::uint8_t, 8> field{};
  Cp437Problems problems;
  const Cp437Options lossy{.lookAlikes = true, .fitTo = 8};
  EXPECT_EQ(ConvertUtf8ToCp437("Wait\xe2\x80\xa6!", lossy, {field.data(), 8, 1}, problems), 8u);
  EXPECT_EQ(std::string(field.begin(), field.end()), "Xbju///\"");  // "Wait...!" each plus 1
  EXPECT_EQ(ConvertUtf8ToCp437("Waiting\xe2\x80\xa6!", lossy, {field.data(), 8, 0}, problems), 9u);
  EXPECT_EQ(std::string(field.begin(), field.end()), "Waiting.");
  EXPECT_FALSE(problems.Any());
  EXPECT_EQ(ConvertUtf8ToCp437(std::string(70, 'x'), {}, {field.data(), 8, 0}, problems), 70u);
}

}  // namespace
}  // namespace quav
