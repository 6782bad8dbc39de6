/*
 * Checks that bytes in several encodings come out as the expected UTF-8, and that encoding names
 * map to the right value. Each conversion runs twice, once with a huge source chunk and once with
 * single bytes, and is read back through a seven-byte buffer, so the result must not depend on
 * where reads split.
 */
#include "interchange/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/string_source.h"

namespace quav {
namespace {

// A read of 0 bytes is the end of the text. The cap of 10000 reads turns a converter that never
// ends into a test failure instead of a hang.
std::string Decoded(std::string_view bytes, TextEncoding encoding, std::size_t chunk) {
  StringSource source(bytes, chunk);
  Utf8FromEncoding decoded(source, encoding);
  std::string out;
  char buffer[7];  // smaller than one read's output: what is left waits
  for (int reads = 0; reads < 10000; ++reads) {
    const std::size_t got = decoded.Read(buffer, sizeof buffer);
    if (got == 0) return out;
    out.append(buffer, got);
  }
  ADD_FAILURE() << "the source never ends";
  return out;
}

TEST(TextEncodingTest, BytesBecomeUtf8) {
  struct Case {
    TextEncoding encoding;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      // Calc's Windows-1252 "Text CSV": curly quotes, a dash, an e acute.
      {TextEncoding::kWindows1252, "Don\x92t \x93go\x94 \x96 caf\xe9\r\n",
       "Don\xe2\x80\x99t \xe2\x80\x9cgo\xe2\x80\x9d \xe2\x80\x93 caf\xc3\xa9\r\n"},
      {TextEncoding::kWindows1252, "\x80\x81\x9f", "\xe2\x82\xac\xc2\x81\xc5\xb8"},
      {TextEncoding::kLatin1, "caf\xe9 \x92", "caf\xc3\xa9 \xc2\x92"},
      {TextEncoding::kCp437, "caf\x82 \xb0\t\x01", "caf\xc3\xa9 \xe2\x96\x91\t\x01"},
      {TextEncoding::kUtf8, "caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"},
  };
  for (const Case& c : cases) {
    // A chunk of 1 splits the pair c3 a9 of the UTF-8 case. That case also keeps a stray ff
    // unchanged.
    for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t{1}}) {
      EXPECT_EQ(Decoded(c.bytes, c.encoding, chunk), c.utf8) << c.bytes;
    }
  }
}

TEST(TextEncodingTest, Names) {
  EXPECT_EQ(TextEncodingNamed("UTF-8"), TextEncoding::kUtf8);
  EXPECT_EQ(TextEncodingNamed("windows-1252"), TextEncoding::kWindows1252);
  EXPECT_EQ(TextEncodingNamed("CP1252"), TextEncoding::kWindows1252);
  EXPECT_EQ(TextEncodingNamed("latin-1"), TextEncoding::kLatin1);
  EXPECT_EQ(TextEncodingNamed("ISO-8859-1"), TextEncoding::kLatin1);
  EXPECT_EQ(TextEncodingNamed("cp437"), TextEncoding::kCp437);
  // Unknown and empty names give no value, not a default encoding.
  EXPECT_EQ(TextEncodingNamed("utf-16"), std::nullopt);
  EXPECT_EQ(TextEncodingNamed(""), std::nullopt);
}

}  // namespace
}  // namespace quav
