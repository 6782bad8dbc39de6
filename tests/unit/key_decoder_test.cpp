/*
 * Feeds terminal bytes to a KeyDecoder and compares the key codes that come out. Most tests are
 * tables run through ExpectAll and Decode, which build a new decoder for each row, feed it the
 * bytes, end the input and drain the keys, so no state passes between rows. The last tests drive a
 * decoder by hand, because they look at its state between bytes and at what a timeout does to it.
 * A key with no character of its own comes out as two codes, 0 and then a second one that names
 * the key.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quav {
namespace {

// Keys are read only after the whole input is in, so a row shows which keys come out but not when
// each became available. The hand-driven tests further down cover that.
std::vector<int> Decode(const std::string& bytes, bool utf8 = false) {
  KeyDecoder decoder(utf8);
  // Where char is signed, bytes from 0x80 up are negative; the cast brings them back to 128 to
  // 255.
  for (char byte : bytes) decoder.Feed(static_cast<unsigned char>(byte));
  // Settles what the decoder still holds. Without it the row that is a lone ESC would give no key
  // at all, since ESC may still open a sequence.
  decoder.InputEnded();
  std::vector<int> keys;
  while (decoder.HasKey()) keys.push_back(decoder.NextKey());
  return keys;
}

// The byte strings are built from literals and so stop at the first zero byte; a row that needs a
// NUL would have to pass a length.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

// EXPECT rather than ASSERT lets the rows after a failed one still run, and the name tells which
// row failed.
void ExpectAll(const std::vector<Case>& cases, bool utf8) {
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, utf8), c.keys) << c.name;
}

// Terminals spell the same key differently, so several rows share one result: ESC [ H, ESC O H,
// ESC [ 1 ~ and ESC [ 7 ~ all give 0, 71. F11 and F12 are 133 and 134 and don't continue the run
// from F1 at 59 to F10 at 68.
TEST(KeyDecoderTest, EscapeSequencesGiveTwoCodeKeys) {
  ExpectAll(
      {
          {"up", "\x1b[A", {0, 72}},
          {"down", "\x1b[B", {0, 80}},
          {"right", "\x1b[C", {0, 77}},
          {"left", "\x1b[D", {0, 75}},
          {"app up", "\x1bOA", {0, 72}},
          {"app down", "\x1bOB", {0, 80}},
          {"app right", "\x1bOC", {0, 77}},
          {"app left", "\x1bOD", {0, 75}},
          {"home", "\x1b[H", {0, 71}},
          {"end", "\x1b[F", {0, 79}},
          {"app home", "\x1bOH", {0, 71}},
          {"app end", "\x1bOF", {0, 79}},
          {"vt home", "\x1b[1~", {0, 71}},
          {"vt end", "\x1b[4~", {0, 79}},
          {"rxvt home", "\x1b[7~", {0, 71}},
          {"rxvt end", "\x1b[8~", {0, 79}},
          {"insert", "\x1b[2~", {0, 82}},
          {"delete", "\x1b[3~", {0, 83}},
          {"pgup", "\x1b[5~", {0, 73}},
          {"pgdn", "\x1b[6~", {0, 81}},
          {"F1", "\x1bOP", {0, 59}},
          {"F2", "\x1bOQ", {0, 60}},
          {"F3", "\x1bOR", {0, 61}},
          {"F4", "\x1bOS", {0, 62}},
          {"vt F1", "\x1b[11~", {0, 59}},
          {"vt F4", "\x1b[14~", {0, 62}},
          {"F5", "\x1b[15~", {0, 63}},
          {"F6", "\x1b[17~", {0, 64}},
          {"F7", "\x1b[18~", {0, 65}},
          {"F8", "\x1b[19~", {0, 66}},
          {"F9", "\x1b[20~", {0, 67}},
          {"F10", "\x1b[21~", {0, 68}},
          {"F11", "\x1b[23~", {0, 133}},
          {"F12", "\x1b[24~", {0, 134}},
          {"linux F1", "\x1b[[A", {0, 59}},
          {"linux F5", "\x1b[[E", {0, 63}},
          {"two keys", "\x1b[A\x1b[6~", {0, 72, 0, 81}},
          {"between text", "a\x1b[Db", {'a', 0, 75, 'b'}},
      },
      false);
}

// The first number still picks the key: ESC [ 3 ; 5 ~ gives 0, 83, just as ESC [ 3 ~ does, and the
// 5 is lost.
TEST(KeyDecoderTest, ModifiersAreIgnored) {
  ExpectAll(
      {
          {"ctrl up", "\x1b[1;5A", {0, 72}},
          {"shift F1", "\x1b[1;2P", {0, 59}},
          {"ctrl delete", "\x1b[3;5~", {0, 83}},
          {"shift F12", "\x1b[24;2~", {0, 134}},
          {"alt pgdn", "\x1b[6;3~", {0, 81}},
          {"old app-mode modifier", "\x1bO5P", {0, 59}},
      },
      false);
}

// A dropped sequence must be consumed through its final byte, or its tail would show up as typed
// text. A control byte that cuts a sequence short is kept: ESC [ 1 CR gives just 13, and an ESC in
// the middle starts a new sequence.
TEST(KeyDecoderTest, UnknownSequencesAreDroppedWhole) {
  std::string longCsi = "\x1b[";
  // Makes 120 parameter bytes, so the decoder has to go on discarding up to the ~ however long the
  // sequence gets; only the y is left as a key.
  for (int i = 0; i < 40; ++i) longCsi += "12;";
  longCsi += "~y";
  ExpectAll(
      {
          {"back tab", "\x1b[Zx", {'x'}},
          {"unknown number", "\x1b[99~x", {'x'}},
          {"private reply", "\x1b[?1;2cx", {'x'}},
          {"cursor up 5", "\x1b[5A", {}},
          {"unknown app key", "\x1bOZq", {'q'}},
          {"longer than any key", longCsi, {'y'}},
          {"cut by Enter", "\x1b[1\r", {13}},
          {"cut by ESC", "\x1b[1\x1b[B", {0, 80}},
          {"cut off at end", "\x1b[1;5", {}},
      },
      false);
}

// ESC counts as a key by itself when the byte after it is neither printable ASCII nor the start of
// a sequence, and that byte is then decoded as usual. In ESC ESC [ A the first ESC gives 27 and
// the second opens the arrow key.
TEST(KeyDecoderTest, LoneEscapeIsTheEscapeKey) {
  ExpectAll(
      {
          {"at end", "\x1b", {27}},
          {"twice", "\x1b\x1b", {27, 27}},
          {"before a sequence", "\x1b\x1b[A", {27, 0, 72}},
          {"after text", "a\x1b", {'a', 27}},
          {"then Enter", "\x1b\r", {27, 13}},
          {"then a control key", "\x1b\t", {27, 9}},
          {"then DEL", "\x1b\x7f", {27, 8}},
          {"then a Latin-1 byte", "\x1b\xe9", {27, 0xE9}},
      },
      false);
  // The two bytes after ESC still join into one character, so the result is 27 and 0x82.
  ExpectAll({{"then a UTF-8 character", "\x1b\xc3\xa9", {27, 0x82}}}, true);
}

// The PC keyboard's Alt codes, written out here rather than derived, so that
// a wrong entry in the decoder's table shows.
TEST(KeyDecoderTest, EscapeThenAPrintableKeyIsAltWithIt) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  // In alphabet order, to match the letters by index: a is 30, b is 48, z is 44.
  const int letterCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char lower = letters[i];
    const char upper = static_cast<char>(lower - 'a' + 'A');
    // Upper and lower case give the same code. Capital O also introduces sequences such as ESC O
    // P; it gives 24 here because Decode ends the input right after it.
    EXPECT_EQ(Decode(std::string("\x1b") + lower), (std::vector<int>{0, letterCodes[i]})) << lower;
    EXPECT_EQ(Decode(std::string("\x1b") + upper), (std::vector<int>{0, letterCodes[i]})) << upper;
    EXPECT_EQ(Decode(std::string("\x1b") + lower, true), (std::vector<int>{0, letterCodes[i]}))
        << lower << " in UTF-8";
  }
  // Starts at 1 and ends with 0, so that the codes run on without a gap: 1 gives 120, 9 gives 128
  // and 0 gives 129.
  const std::string digits = "1234567890";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    EXPECT_EQ(Decode(std::string("\x1b") + digits[i]),
              (std::vector<int>{0, 120 + static_cast<int>(i)}))
        << digits[i];
  }
  // Printable keys without a code of their own give 0, 0xFF. Some literals are split after \x1b
  // because a hex escape takes in every hex digit that follows, and a or d would become part of
  // it.
  ExpectAll(
      {
          {"space", "\x1b ", {0, 0xFF}},
          {"comma", "\x1b,", {0, 0xFF}},
          {"period", "\x1b.", {0, 0xFF}},
          {"tilde", "\x1b~", {0, 0xFF}},
          {"backslash", "\x1b\\", {0, 0xFF}},
          {"Alt+[ alone", "\x1b[", {0, 0xFF}},
          {"Alt+Shift+O alone", "\x1bO", {0, 24}},
          {"Alt+[ then Enter", "\x1b[\r", {0, 0xFF, 13}},
          {"Alt+Shift+O then Enter", "\x1bO\r", {0, 24, 13}},
          {"Alt+[ then Escape", "\x1b[\x1b", {0, 0xFF, 27}},
          {"in a word", "a\x1bxb", {'a', 0, 45, 'b'}},
          {"twice",
           "\x1b"
           "a\x1b"
           "d",
           {0, 30, 0, 32}},
          {"Escape then Alt",
           "\x1b\x1b"
           "a",
           {27, 0, 30}},
          {"after a sequence", "\x1b[A\x1bq", {0, 72, 0, 16}},
          {"after CR",
           "\r\x1b"
           "a",
           {13, 0, 30}},
      },
      false);
}

// An LF directly after CR is swallowed, so CR LF is one 13. The other way round both count, giving
// 10 and 13.
TEST(KeyDecoderTest, ControlKeys) {
  ExpectAll(
      {
          {"DEL is backspace", "\x7f", {8}},
          {"BS is backspace", "\x08", {8}},
          {"CR", "\r", {13}},
          {"LF", "\n", {10}},
          {"CR LF is one Enter", "a\r\nb", {'a', 13, 'b'}},
          {"LF CR", "\n\r", {10, 13}},
          {"CR CR", "\r\r", {13, 13}},
          {"tab and ctrl-A", "\t\x01", {9, 1}},
      },
      false);
}

// A well-formed character outside CP437 gives one ? however many bytes it has. Malformed input
// never swallows what follows: C3 before ( gives ? and then the bracket. The overlong and
// surrogate forms give one ? for each byte.
TEST(KeyDecoderTest, Utf8CharactersBecomeCp437) {
  ExpectAll(
      {
          {"e acute", "caf\xc3\xa9", {'c', 'a', 'f', 0x82}},
          {"u umlaut", "\xc3\xbc", {0x81}},
          {"shade", "\xe2\x96\x91", {0xB0}},
          {"smiley", "\xe2\x98\xba", {0x01}},
          {"euro: not in CP437", "\xe2\x82\xac", {'?'}},
          {"emoji: not in CP437", "\xf0\x9f\x98\x80!", {'?', '!'}},
          {"stray continuation", "\x80", {'?'}},
          {"bad lead byte", "\xff", {'?'}},
          {"cut by ASCII", "\xc3(", {'?', '('}},
          {"cut by ESC", "\xc3\x1b[A", {'?', 0, 72}},
          {"cut at end", "a\xc3", {'a', '?'}},
          {"overlong", "\xc0\xaf", {'?', '?'}},
          {"surrogate", "\xed\xa0\x80", {'?', '?', '?'}},
          {"sequence then char", "\x1b[A\xc3\xa9", {0, 72, 0x82}},
      },
      true);
}

// What a keyboard layout or a paste puts in for plain marks is stored as
// those marks, as the import's --lossy stores it.
TEST(KeyDecoderTest, TypographicMarksBecomeTheirLookAlikes) {
  // One character may give several keys, as the ellipsis does. The symbol for null must not turn
  // into 0, which would read as the first half of a two-code key.
  ExpectAll(
      {
          {"apostrophe", "Don\xe2\x80\x99t", {'D', 'o', 'n', '\'', 't'}},
          {"double quotes",
           "\xe2\x80\x9c"
           "A\xe2\x80\x9d",
           {'"', 'A', '"'}},
          {"en and em dash", "\xe2\x80\x93\xe2\x80\x94", {'-', '-'}},
          {"ellipsis as three dots", "\xe2\x80\xa6", {'.', '.', '.'}},
          {"symbol for null: no key", "\xe2\x90\x80", {'?'}},
      },
      true);
}

// The same bytes C3 A9 that give the single code 0x82 in UTF-8 mode are two keys here.
TEST(KeyDecoderTest, OtherCharsetsPassBytes) {
  ExpectAll(
      {
          {"latin-1 e acute", "\xe9", {0xE9}},
          {"utf-8 bytes stay bytes", "\xc3\xa9", {0xC3, 0xA9}},
      },
      false);
}

TEST(KeyDecoderTest, TimeoutTellsLoneEscapeFromSequence) {
  KeyDecoder decoder(false);
  decoder.Feed(0x1b);
  EXPECT_TRUE(decoder.AwaitingSequence());
  EXPECT_FALSE(decoder.HasKey());
  // Time is the only thing that tells the two readings of ESC apart when no more bytes come, so
  // this call is what releases the held 27.
  decoder.TimeoutPassed();
  EXPECT_FALSE(decoder.AwaitingSequence());
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), 27);
  // What comes after the timeout is plain keys.
  decoder.Feed('[');
  decoder.Feed('A');
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), '[');
  EXPECT_EQ(decoder.NextKey(), 'A');
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoderTest, KeyBeforeTheTimeoutMakesAnAltKey) {
  KeyDecoder decoder(false);
  decoder.Feed(0x1b);
  EXPECT_TRUE(decoder.AwaitingSequence());
  decoder.Feed('d');
  EXPECT_FALSE(decoder.AwaitingSequence());
  // KeysWaiting counts codes, so one Alt key counts as two.
  ASSERT_EQ(decoder.KeysWaiting(), 2u);
  EXPECT_EQ(decoder.NextKey(), 0);
  EXPECT_EQ(decoder.NextKey(), 32);
}

TEST(KeyDecoderTest, TimeoutAfterAnIntroducerIsAltWithIt) {
  // Both introducers are printable keys too, so a timeout directly after one reads it as typed
  // with Alt.
  for (char introducer : {'[', 'O'}) {
    KeyDecoder decoder(false);
    decoder.Feed(0x1b);
    decoder.Feed(static_cast<unsigned char>(introducer));
    EXPECT_TRUE(decoder.AwaitingSequence());
    decoder.TimeoutPassed();
    EXPECT_FALSE(decoder.AwaitingSequence());
    ASSERT_EQ(decoder.KeysWaiting(), 2u) << introducer;
    EXPECT_EQ(decoder.NextKey(), 0);
    EXPECT_EQ(decoder.NextKey(), introducer == 'O' ? 24 : 0xFF);
  }
  // A modifier after ESC O makes it a cut key, which is dropped.
  KeyDecoder decoder(false);
  for (char byte : {'\x1b', 'O', '5'}) decoder.Feed(static_cast<unsigned char>(byte));
  decoder.TimeoutPassed();
  EXPECT_FALSE(decoder.HasKey());
}

TEST(KeyDecoderTest, TimeoutDropsCutSequence) {
  KeyDecoder decoder(false);
  for (char byte : {'\x1b', '[', '1'}) decoder.Feed(static_cast<unsigned char>(byte));
  EXPECT_TRUE(decoder.AwaitingSequence());
  decoder.TimeoutPassed();
  EXPECT_FALSE(decoder.HasKey());
  // The dropped ESC [ 1 must leave nothing behind: if it did, this byte would complete ESC [ 1 ~
  // and give Home.
  decoder.Feed('~');
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), '~');
}

// Half a UTF-8 character has no second reading for a timeout to choose, so AwaitingSequence stays
// false while the decoder holds the byte until the next one arrives.
TEST(KeyDecoderTest, UnfinishedUtf8WaitsWithoutTimeout) {
  KeyDecoder decoder(true);
  decoder.Feed(0xc3);
  EXPECT_FALSE(decoder.AwaitingSequence());
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed(0xa9);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.NextKey(), 0x82);
}

}  // namespace
}  // namespace quav
