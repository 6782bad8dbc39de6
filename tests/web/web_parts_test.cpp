// The web editor's small parts: request bodies, targets and tags.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/scramble.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"
#include "web/json_body.h"
#include "web/request_target.h"
#include "web/song_body.h"
#include "web/song_json.h"

namespace quav::test {
namespace {

TEST(JsonBodyTest, StrictObjectsOnly) {
  struct Case {
    std::string body;
    bool ok;
  };
  // The rejected bodies include a trailing comma, a leading zero, a raw control byte, half a
  // surrogate pair and a second value after the object. The last one is balanced and inside an
  // object, so its 40 levels of nesting are what must fail.
  const std::vector<Case> cases = {
      {"{}", true},
      {" {\"a\" : 1 ,\n \"b\":\"x\"} \r\n", true},
      {"{\"a\":[1,{\"b\":null}],\"c\":true}", true},
      {"{\"a\":-0.5e+3}", true},
      {"", false},
      {"[]", false},
      {"{\"a\":1,}", false},
      {"{\"a\":01}", false},
      {"{'a':1}", false},
      {"{\"a\":\"\x01\"}", false},
      {"{\"a\":\"\\x\"}", false},
      {"{\"a\":\"\\ud800\"}", false},
      {"{\"a\":1} {}", false},
      {"{\"a\":tru}", false},
      {std::string(40, '['), false},
      {"{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const JsonParse parsed = ParseJsonObject(c.body);
    EXPECT_EQ(parsed.object.has_value(), c.ok) << parsed.error;
    if (!c.ok) {
      EXPECT_EQ(parsed.error.rfind("malformed JSON at byte ", 0), 0u);
    }
  }
  const JsonParse escaped = ParseJsonObject("{\"t\":\"a\\u00e9\\ud83c\\udfb5\\n\\\"\"}");
  ASSERT_TRUE(escaped.object);
  EXPECT_EQ(escaped.object->Find("t")->text, "a\xC3\xA9\xF0\x9F\x8E\xB5\n\"");
}

TEST(SongBodyTest, EncodesAsTheRecordEncoderWithTextsScrambledAndZerosAfter) {
  const SongBody body = SongFromBody(
      "{\"number\":9,\"tag\":\"x\",\"level\":\"Expert\",\"title\":\"Caf\xC3\xA9\",\"clue\":\"c\"}");
  ASSERT_TRUE(body.record) << (body.problems.empty() ? body.malformed : body.problems[0].message);
  // Level "Expert" becomes '4' and the UTF-8 é becomes the single CP437 byte 0x82. The body's
  // number and tag have no counterpart here, so they must leave no trace in the record.
  SongRecord expected = MakeSong({'4', "Caf\x82", "c", ""}, 0);
  EXPECT_EQ(*body.record, EncodeSongRecord(expected));
}

// Text that is not JSON fills malformed; JSON that parses but has a wrong field gives an entry in
// problems. A repeated key belongs to the second kind and is reported once, under its name.
TEST(SongBodyTest, MalformedIsNotAFieldProblem) {
  EXPECT_FALSE(SongFromBody("{\"level\":1").malformed.empty());
  const SongBody duplicate = SongFromBody("{\"level\":1,\"title\":\"a\",\"title\":\"b\"}");
  ASSERT_EQ(duplicate.problems.size(), 1u);
  EXPECT_EQ(duplicate.problems[0].field, "title");
  EXPECT_EQ(duplicate.problems[0].message, "duplicate key \"title\"");
  const SongBody nullLevel = SongFromBody("{\"level\":null,\"title\":\"b\"}");
  ASSERT_EQ(nullLevel.problems.size(), 1u);
  EXPECT_EQ(nullLevel.problems[0].message, "level must be a number or a string");
}

TEST(RequestTargetTest, PathAndDecodedQuery) {
  // q comes twice and the first wins; the empty part between the two & is skipped; flag without
  // "=" is present but empty, unlike none, which is absent.
  const RequestTarget target = ParseTarget("/api/songs?q=a+b%C3%A9&level=2&&q=second&flag");
  EXPECT_EQ(target.path, "/api/songs");
  EXPECT_EQ(target.Param("q"), "a b\xC3\xA9");
  EXPECT_EQ(target.Param("level"), "2");
  EXPECT_EQ(target.Param("flag"), "");
  EXPECT_EQ(target.Param("none"), std::nullopt);
  EXPECT_FALSE(target.malformed);
  // Escapes cut short or with digits that are not hexadecimal, in the path and in the query alike.
  for (const char* bad : {"/a%2", "/a%zz", "/?q=%", "/?q=%4"})
    EXPECT_TRUE(ParseTarget(bad).malformed) << bad;
  // A plus stands for a space in the query but for itself in the path.
  EXPECT_EQ(ParseTarget("/a+b").path, "/a+b");
}

// A tag is 16 hexadecimal digits, padded with zeros when written. Reading takes it quoted or bare,
// in either case and with blanks around it.
TEST(SongTagTest, HeaderFormsAccepted) {
  EXPECT_EQ(TagText(0x0123456789abcdefull), "0123456789abcdef");
  EXPECT_EQ(QuotedTag(1), "\"0000000000000001\"");
  EXPECT_EQ(TagFromHeader("\"0123456789abcdef\""), 0x0123456789abcdefull);
  EXPECT_EQ(TagFromHeader(" 0123456789ABCDEF "), 0x0123456789abcdefull);
  // Refused are the wildcard, a weak tag, 15 digits, a list of two tags and a digit past f.
  for (const char* bad : {"", "*", "W/\"0123456789abcdef\"", "\"0123456789abcde\"",
                          "\"0123456789abcdef\", \"0123456789abcdef\"", "0123456789abcdeg"}) {
    EXPECT_EQ(TagFromHeader(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace quav::test
