// What HTTP itself asks of the server, through the real `quavsongs serve` on
// a real socket: HEAD, the absolute form of a target, 414 for a long URL, a
// Date on every answer, If-Match with "*" or a list, the scheme of the token
// in any case, and an import the page sends with Content-Length.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/web/served_editor.h"
#include "web/json_body.h"

namespace quav::test {
namespace {

// Gives an empty string both when the JSON does not parse and when the key is absent, so a broken
// answer fails the comparison in the caller and no null pointer is read. The text is returned by
// value because `value` points into `parsed`, which ends with this call.
std::string Member(const std::string& json, const std::string& key) {
  const JsonParse parsed = ParseJsonObject(json);
  const JsonValue* value = parsed.object ? parsed.object->Find(key) : nullptr;
  return value ? value->text : std::string();
}

// GoogleTest builds a new fixture for each test, so the edits, moves and imports of one test do
// not change the song counts or tags another relies on.
class ServeStandardsTest : public ::testing::Test {
 protected:
  // The song file is written before the server is started on its directory. Its 10 songs are what
  // later numbers rest on: song 2 exists, song 99 does not.
  void SetUp() override {
    WriteGeneratedSongFile(dir_ / "SONGS.DAT", 10, 4242, 5);
    server_ = std::make_unique<ServedEditor>(dir_.Path());
  }
  // Ends with its own line break, so a raw request can join it straight to the next header line,
  // or to one more "\r\n" to finish the header.
  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(server_->Port()) + "\r\n"; }

  TempDir dir_;
  // Declared after dir_ so that it is destroyed first: the server goes before the directory it was
  // given.
  std::unique_ptr<ServedEditor> server_;
};

TEST_F(ServeStandardsTest, HeadGivesGetsHeaderAndNoBody) {
  for (const char* target : {"/", "/api/songs", "/api/songs/2"}) {
    SCOPED_TRACE(target);
    const Reply get = server_->Api("GET", target);
    // Sent raw so that any body bytes after the header would show up in what is compared below.
    const RawReply head =
        SendRaw(server_->Port(), std::string("HEAD ") + target + " HTTP/1.1\r\n" + Host() +
                                     "Authorization: Bearer " + server_->Token() +
                                     "\r\nConnection: close\r\n\r\n");
    // Twelve characters hold "HTTP/1.1 " (9) and the three digits of the status.
    EXPECT_EQ(head.bytes.substr(0, 12), "HTTP/1.1 200");
    EXPECT_NE(head.bytes.find("Content-Length: " + std::to_string(get.body.size()) + "\r\n"),
              std::string::npos)
        << head.bytes;
    // Nothing after the blank line that ends the header.
    EXPECT_EQ(head.bytes.size(), head.bytes.find("\r\n\r\n") + 4) << head.bytes;
  }
}

TEST_F(ServeStandardsTest, AnAbsoluteFormTargetIsServed) {
  const std::string authority = "127.0.0.1:" + std::to_string(server_->Port());
  const Reply reply = server_->Api("GET", "http://" + authority + "/api/songs/1");
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(Member(reply.body, "number"), "1");
  // The port is the right one and only the host name differs, so the 421 shows that the name
  // inside an absolute target is checked as well.
  EXPECT_EQ(
      server_
          ->Api("GET", "http://rebind.example:" + std::to_string(server_->Port()) + "/api/songs/1")
          .status,
      421);
}

TEST_F(ServeStandardsTest, ALongUrlIs414AndLongHeadersStay431) {
  const RawReply longUrl =
      SendRaw(server_->Port(),
              "GET /api/songs?q=" + std::string(8 * 1024, 'a') + " HTTP/1.1\r\n" + Host() + "\r\n");
  EXPECT_EQ(longUrl.bytes.substr(0, 12), "HTTP/1.1 414");
  EXPECT_TRUE(longUrl.closed);
  // A shorter line, 5120 letters and not 8192, must get the same 414.
  const RawReply longerThanALine =
      SendRaw(server_->Port(),
              "GET /api/songs?q=" + std::string(5 * 1024, 'a') + " HTTP/1.1\r\n" + Host() + "\r\n");
  EXPECT_EQ(longerThanALine.bytes.substr(0, 12), "HTTP/1.1 414");
  // Here the target is short and one header is long, so the status has to tell which part was too
  // big.
  const RawReply longHeader =
      SendRaw(server_->Port(),
              "GET / HTTP/1.1\r\n" + Host() + "X-Big: " + std::string(9000, 'a') + "\r\n\r\n");
  EXPECT_EQ(longHeader.bytes.substr(0, 12), "HTTP/1.1 431");
}

TEST_F(ServeStandardsTest, EveryAnswerHasADate) {
  // Refusals are in the list beside ordinary answers: a request without a token, an unknown path
  // and a foreign Host.
  const std::vector<Reply> replies = {
      server_->Api("GET", "/"), server_->Api("GET", "/api/songs"),
      SendRequest(server_->Port(), "GET", "/api/songs"), server_->Api("GET", "/nothing"),
      SendRequest(server_->Port(), "GET", "/", {{"Host", "rebind.example"}})};
  for (const Reply& reply : replies) {
    SCOPED_TRACE(reply.status);
    const std::string date = reply.Header("date");
    // "Sat, 02 Jan 2027 08:59:39 GMT"
    ASSERT_EQ(date.size(), 29u) << date;
    // Positions 3 and 25 follow from the 29 characters asserted above. That assertion must stay
    // first and stay fatal, since substr(25) throws on a shorter string.
    EXPECT_EQ(date.substr(3, 2), ", ");
    EXPECT_EQ(date.substr(25), " GMT");
  }
  // These bytes are no HTTP request line, so the answer is made without a parsed request and must
  // still carry the header.
  const RawReply unreadable = SendRaw(server_->Port(), "\x16\x03\x01 hello\r\n\r\n");
  EXPECT_NE(unreadable.bytes.find("\r\nDate: "), std::string::npos) << unreadable.bytes;
}

TEST_F(ServeStandardsTest, IfMatchTakesStarAndAListHoldingTheCurrentTag) {
  const std::string body = "{\"level\":2,\"title\":\"Changed\"}";
  const std::string tag = server_->Api("GET", "/api/songs/2").Header("etag");
  // A well-formed quoted tag that is not the current one, so a mismatch comes from its value and
  // not from its syntax.
  const std::string stale = "\"0000000000000001\"";
  // Each PUT that is made changes the tag, so the cases read it afresh.
  EXPECT_EQ(server_->Json("PUT", "/api/songs/2", body, stale + ", " + tag).status, 200);
  EXPECT_EQ(server_->Json("PUT", "/api/songs/2", body, "*").status, 200);
  EXPECT_EQ(server_->Json("PUT", "/api/songs/2", body, stale + ", " + stale).status, 412);
  // "*" matches only something that exists, and a missing song is reported as 404, not as a failed
  // precondition.
  EXPECT_EQ(server_->Json("PUT", "/api/songs/99", body, "*").status, 404);
  const std::string now = server_->Api("GET", "/api/songs/2").Header("etag");
  // If-Match compares strongly, so the current tag marked weak with W/ does not match. The refused
  // DELETE leaves song 2 and its tag alone, which is why the move below can still use `now`.
  EXPECT_EQ(server_->Json("DELETE", "/api/songs/2", "", "W/" + now).status, 412);
  EXPECT_EQ(server_->Json("POST", "/api/songs/2/move", "{\"to\":1}", stale + "," + now).status,
            200);
}

TEST_F(ServeStandardsTest, TheTokensSchemeIsTakenInAnyCase) {
  // Only the scheme's case varies; the token is sent unchanged each time.
  for (const std::string scheme : {"bearer", "BEARER", "Bearer"}) {
    EXPECT_EQ(SendRequest(server_->Port(), "GET", "/api/levels",
                          {{"Authorization", scheme + " " + server_->Token()}})
                  .status,
              200)
        << scheme;
  }
}

TEST_F(ServeStandardsTest, AnImportOverTheSongLimitWithContentLengthIsRead) {
  // About 60 KiB of CSV, sent as the page sends it: with its length declared.
  std::string csv = "level,title,clue,lyrics\r\n";
  for (int i = 0; i < 600; ++i) {
    csv += "3,Imported song " + std::to_string(i) + ",a clue,some lyrics of a song " +
           std::string(40, 'x') + "\r\n";
  }
  // Keeps the test honest if the rows are ever shortened: a smaller body would no longer go over
  // the limit this test is about.
  ASSERT_GT(csv.size(), 16u * 1024);
  const Reply reply =
      server_->Api("POST", "/api/import?mode=append", {{"Content-Type", "text/csv"}}, csv);
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(Member(reply.body, "imported"), "600");
  // The 10 songs from SetUp plus 600 imported, as mode=append keeps what was there.
  EXPECT_EQ(Member(reply.body, "count"), "610");
}

}  // namespace
}  // namespace quav::test
