// The server's HTTP parts without a socket: the request parser fed bytes in
// pieces, the Transfer-Encoding rule, the target's two forms, If-Match, the
// Date header and the UTF-8 of error bodies.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/utf8.h"
#include "web/http_message.h"
#include "web/if_match.h"
#include "web/request_limits.h"
#include "web/request_parser.h"
#include "web/request_target.h"
#include "web/transfer_coding.h"

namespace quav::test {
namespace {

// Keeps the parser beside the outcome of feeding it, so a test can still call release() or
// RequestLineTooLong() after Parse returns. Parsing state carries over between puts, so each
// message needs a fresh one.
struct Parsed {
  boost::beast::error_code error;
  bool done = false;
  RequestParser parser;
};

// `bytes` through the parser in pieces of `piece` bytes, each put with what
// the last left unparsed, as the server's reads give them.
void Parse(Parsed& parsed, const std::string& bytes, std::size_t piece = 7) {
  // Without eager, put returns after each structured element, such as the header, even with bytes
  // left over. A message that arrives in one large piece would then stop at its header and never
  // be done.
  parsed.parser.eager(true);
  std::string pending;
  for (std::size_t at = 0; at < bytes.size() && !parsed.parser.is_done(); at += piece) {
    pending += bytes.substr(at, piece);
    // put reports how many bytes it consumed. The rest stays in `pending` and is offered again
    // with the next piece: "POST /a", the first 7 bytes of a request, holds no complete line yet.
    const std::size_t used =
        parsed.parser.put(boost::asio::buffer(pending.data(), pending.size()), parsed.error);
    // need_more only says that the piece ended too early, so it is cleared. Any other error ends
    // the run with `done` still false.
    if (parsed.error == http::error::need_more) parsed.error = {};
    if (parsed.error) return;
    pending.erase(0, used);
  }
  // Bytes that run out before the message is complete leave no error and `done` false, so callers
  // check both.
  parsed.done = parsed.parser.is_done();
}

// The chunk size 8 is the length of {"to":1}. The two fields after the zero chunk are trailers,
// and neither may be found by a header lookup afterwards.
TEST(RequestParserTest, TrailerFieldsAreDroppedNotMergedIntoTheHeader) {
  Parsed parsed;
  Parse(parsed,
        "POST /api/songs/3/move HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n"
        "8\r\n{\"to\":1}\r\n0\r\nAuthorization: Bearer t\r\nIf-Match: \"0\"\r\n\r\n");
  ASSERT_FALSE(parsed.error) << parsed.error.message();
  ASSERT_TRUE(parsed.done);
  const HttpRequest request = parsed.parser.release();
  EXPECT_EQ(request.body(), "{\"to\":1}");
  EXPECT_EQ(request.count(http::field::authorization), 0u);
  EXPECT_EQ(request.count(http::field::if_match), 0u);
  // A field from the real header must survive, or a parser that dropped every field would pass
  // too.
  EXPECT_EQ(request[http::field::host], "h");
}

TEST(RequestParserTest, TheHeaderAndTheTrailerAreEachBoundedHoweverTheBytesArrive) {
  // Each line is 9 + 100 + 2 = 111 bytes, so the loop below stops at most 111 bytes past
  // kHeaderLimit.
  const std::string line = "X-Field: " + std::string(100, 'v') + "\r\n";
  std::string manyFields;
  while (manyFields.size() <= kHeaderLimit) manyFields += line;
  struct Case {
    const char* what;
    std::string bytes;
    bool tooLong;  // header_limit
  };
  const std::vector<Case> cases = {
      {"fields", "GET / HTTP/1.1\r\n" + manyFields + "\r\n", true},
      {"fields that fit", "GET / HTTP/1.1\r\n" + line + line + "\r\n", false},
      {"trailers",
       "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n" + manyFields + "\r\n", true},
      {"the request line",
       "GET /" + std::string(kRequestLineLimit, 'a') + " HTTP/1.1\r\nHost: h\r\n\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A 100-byte piece is shorter than one 111-byte field line, so no such line arrives whole. The
    // limit must give the same verdict however the bytes are cut.
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{100}, std::size_t{4000}}) {
      Parsed parsed;
      Parse(parsed, c.bytes, piece);
      EXPECT_EQ(parsed.error == http::error::header_limit, c.tooLong)
          << piece << ": " << parsed.error.message();
      // Also catches a short message that fails with some error other than header_limit, which the
      // check above would let through.
      EXPECT_EQ(parsed.done, !c.tooLong);
    }
  }
  // Relies on the request-line case staying last in `cases`. The flag tells this overflow from one
  // in the fields, as both end in header_limit.
  Parsed longLine;
  Parse(longLine, cases.back().bytes);
  EXPECT_TRUE(longLine.parser.RequestLineTooLong());
}

TEST(TransferCodingTest, OnlyAFinalChunkedFramesABody) {
  struct Case {
    std::vector<std::string> fields;
    // Beast writes the version as major times ten plus minor: 11 is HTTP/1.1, 10 is HTTP/1.0.
    unsigned version;
    Framing framing;
  };
  // Coding names ignore case and surrounding space, and several fields count as one list in order.
  // An empty field differs from no field at all. With "gzip, chunked" the end of the body can be
  // found but the coding is not known, hence its own result.
  const std::vector<Case> cases = {
      {{}, 11, Framing::kReadable},
      {{"chunked"}, 11, Framing::kReadable},
      {{"Chunked "}, 11, Framing::kReadable},
      {{"gzip"}, 11, Framing::kUnreadable},
      {{"chunked, gzip"}, 11, Framing::kUnreadable},
      {{"chunked", "gzip"}, 11, Framing::kUnreadable},
      {{"chunked, chunked"}, 11, Framing::kUnreadable},
      {{""}, 11, Framing::kUnreadable},
      {{"gzip, chunked"}, 11, Framing::kUnknownCoding},
      {{"gzip", "chunked"}, 11, Framing::kUnknownCoding},
      {{"chunked"}, 10, Framing::kUnreadable},
  };
  for (const Case& c : cases) {
    HttpRequest request(http::verb::post, "/", c.version);
    // insert keeps earlier fields of the same name where set would replace them: {"gzip",
    // "chunked"} would shrink to "chunked" and be readable.
    for (const std::string& value : c.fields) request.insert(http::field::transfer_encoding, value);
    EXPECT_EQ(FramingOf(request), c.framing)
        << (c.fields.empty() ? "(none)" : c.fields.front()) << " " << c.fields.size();
  }
}

TEST(TargetFormsTest, TheAbsoluteFormIsTheOriginFormAndAnAuthority) {
  struct Case {
    std::string target;
    bool absolute;
    std::string scheme, authority, originForm;
  };
  // The scheme comes back in lower case, and a missing path becomes "/", also before a query. A
  // URL inside the query of a target that starts with "/" does not make it absolute.
  const std::vector<Case> cases = {
      {"/api/songs?q=a", false, "", "", "/api/songs?q=a"},
      {"http://127.0.0.1:8437/api/songs?q=a", true, "http", "127.0.0.1:8437", "/api/songs?q=a"},
      {"HTTP://localhost:8437", true, "http", "localhost:8437", "/"},
      {"http://localhost:8437?q=a", true, "http", "localhost:8437", "/?q=a"},
      {"https://[::1]:8437/x", true, "https", "[::1]:8437", "/x"},
      {"/a?b=http://c/", false, "", "", "/a?b=http://c/"},
      {"*", false, "", "", "*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const TargetForms forms = TargetFormsOf(c.target);
    EXPECT_EQ(forms.absolute, c.absolute);
    EXPECT_EQ(forms.scheme, c.scheme);
    EXPECT_EQ(forms.authority, c.authority);
    EXPECT_EQ(forms.originForm, c.originForm);
  }
  // The limit has to be chosen by the path alone, or an import sent in absolute form would miss
  // its larger allowance.
  EXPECT_EQ(BodyLimitFor("http://127.0.0.1:8437/api/import?mode=append"), kImportBodyLimit);
}

TEST(IfMatchTest, StarAndListsMatchTheCurrentTag) {
  constexpr SongTag kNow = 0x1122334455667788;
  const std::string now = "\"1122334455667788\"";
  const std::string other = "\"00000000000000aa\"";
  struct Case {
    std::optional<std::string> field;
    std::optional<SongTag> current;
    int refusal;  // 0: a tag is handed on
    bool matches;
  };
  // A lone weak tag is refused with 412, but in a list it is merely an entry that cannot match.
  // "*" with no current tag still hands on a tag, one that matches nothing.
  const std::vector<Case> cases = {
      {std::nullopt, kNow, 428, false},
      {"garbage", kNow, 412, false},
      {now, kNow, 0, true},
      {other, kNow, 0, false},
      {"*", kNow, 0, true},
      {"*", std::nullopt, 0, false},
      {other + ", " + now, kNow, 0, true},
      {other + "," + other, kNow, 0, false},
      {"W/" + now, kNow, 412, false},
      {"W/" + now + ", " + other, kNow, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field.value_or("(none)"));
    HttpRequest request(http::verb::put, "/api/songs/1", 11);
    if (c.field) request.set(http::field::if_match, *c.field);
    int asked = 0;
    // The callback stands in for reading the song's current tag, and `asked` counts how often
    // IfMatch needs it.
    const Precondition precondition = IfMatch(request, [&] {
      ++asked;
      return c.current;
    });
    EXPECT_EQ(precondition.refusal ? static_cast<int>(precondition.refusal->result_int()) : 0,
              c.refusal);
    if (c.refusal == 0) {
      ASSERT_TRUE(precondition.tag.has_value());
      // With no current tag the comparison has to be false, so the `*` case without a song expects
      // no match.
      EXPECT_EQ(precondition.tag == c.current && c.current.has_value(), c.matches);
    }
    // A single tag is compared by the store alone, with nothing read first.
    if (c.field == now || c.field == other) {
      EXPECT_EQ(asked, 0);
    }
  }
}

TEST(HttpMessageTest, DatesAreInTheFormatOfRfc9110) {
  using namespace std::chrono;
  // 2027-01-02 08:59:39 UTC, a Saturday; and the epoch, a Thursday.
  EXPECT_EQ(HttpDate(system_clock::time_point(seconds(1798880379))),
            "Sat, 02 Jan 2027 08:59:39 GMT");
  EXPECT_EQ(HttpDate(system_clock::time_point()), "Thu, 01 Jan 1970 00:00:00 GMT");
}

bool IsUtf8(const std::string& text) {
  Utf8Decoder decoder;
  for (const char c : text) {
    // The cast keeps bytes above 0x7F from turning negative where char is signed.
    const Utf8Step step = decoder.Feed(static_cast<unsigned char>(c));
    if (step.kind == Utf8Step::kInvalid) return false;
  }
  // Text cut off inside a sequence, such as a final E2 82, contains no invalid byte; only the
  // pending state reveals it.
  return !decoder.Pending();
}

TEST(HttpMessageTest, ErrorBodiesAreUtf8WhateverTheMessageQuotes) {
  struct Case {
    std::string message, shown;
  };
  // Valid sequences of two, three and four bytes pass unchanged, while each byte of a bad one is
  // escaped by itself. C0 AF is an overlong "/", ED A0 80 would be U+D800 and F4 90 80 80 would be
  // U+110000.
  const std::vector<Case> cases = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5"},
      {"/api/\xFF\xFE", "/api/\\xff\\xfe"},
      {"cut \xE2\x82", "cut \\xe2\\x82"},
      {"overlong \xC0\xAF", "overlong \\xc0\\xaf"},
      {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80"},
      {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF \\xf4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(WithInvalidUtf8Escaped(c.message), c.shown);
    const HttpResponse response = ErrorResponse(http::status::not_found, c.message);
    EXPECT_TRUE(IsUtf8(response.body())) << response.body();
  }
}

}  // namespace
}  // namespace quav::test
