// The handler's rules called as a plain function, no socket: which requests
// are refused before any work, and with which status.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/file_system.h"
#include "tests/support/files.h"
#include "tests/support/in_temp_dir.h"
#include "web/request_handler.h"
#include "web/request_limits.h"

namespace quav::test {
namespace {

// Builds requests in memory, passes them to HandleRequest or AnswerFromHeader, and checks the
// status, headers and body that come back. The fixture holds one context with a fixed address,
// port and token, and Send fills in a request from a list of fields. Many cases leave out
// something a later rule needs, so the status they get shows which check comes first. Tests about
// repeated fields or a declared length build their requests themselves, because Send would replace
// those fields.
constexpr std::uint16_t kPort = 8437;
// Long enough that the token cases can drop one character, add one, or change just the last one.
const std::string kToken(64, 'a');

class RequestRulesTest : public InTempDir {
 protected:
  // Names the server by loopback address and port, so a Host has to carry port 8437 to be accepted
  // by this context.
  RequestRulesTest()
      : context_{SystemFiles(), kToken, ServedNames("127.0.0.1", kPort), std::nullopt} {}

  HttpResponse Send(http::verb method, const std::string& target,
                    std::vector<std::pair<http::field, std::string>> headers,
                    std::string body = {}) const {
    HttpRequest request(method, target, 11);
    // set replaces an earlier field of the same name, so a list with two Hosts would send just the
    // last. Tests that need both use insert on a request of their own.
    for (const auto& [field, value] : headers) request.set(field, value);
    request.body() = std::move(body);
    // Must follow the body, since it works out Content-Length from it. It would also overwrite a
    // length given in the headers.
    request.prepare_payload();
    return HandleRequest(context_, request);
  }
  static std::pair<http::field, std::string> Host(const std::string& host) {
    return {http::field::host, host};
  }
  static std::pair<http::field, std::string> Bearer(const std::string& token) {
    return {http::field::authorization, "Bearer " + token};
  }

  EditorContext context_;
};

// The Host is judged before the token: a wrong name without a token gives 421, not 401.
TEST_F(RequestRulesTest, HostMustNameThisServerBeforeAnythingElse) {
  struct Case {
    std::string host;
    int status;
  };
  // The port is part of the name, so the bare address and a port one too high both fail. The
  // comparison minds case, as LOCALHOST shows.
  const std::vector<Case> cases = {
      {"127.0.0.1:8437", 200},      {"localhost:8437", 200}, {"[::1]:8437", 200},
      {"127.0.0.1", 421},           {"localhost", 421},      {"127.0.0.1:8438", 421},
      {"rebind.example:8437", 421}, {"LOCALHOST:8437", 421}, {"", 421},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    // Even without the token a wrong Host is what is reported.
    EXPECT_EQ(Send(http::verb::get, "/api/levels", {Host(c.host), Bearer(kToken)}).result_int(),
              c.status);
    // Only the refused names are sent again without a token; an accepted name would then stop at
    // the token check with 401.
    if (c.status != 200) {
      EXPECT_EQ(Send(http::verb::get, "/api/levels", {Host(c.host)}).result_int(), c.status);
    }
  }
  // No Host field at all, which is a different request from the empty Host in the table above.
  HttpRequest noHost(http::verb::get, "/", 11);
  EXPECT_EQ(HandleRequest(context_, noHost).result_int(), 421);
}

// The address given to ServedNames is accepted as a Host too. An IPv6 address is passed in bare,
// and gains square brackets in the Host and in the base URL so that its colons are not taken for
// the one before the port.
TEST_F(RequestRulesTest, ABoundAddressIsAlsoAName) {
  const EditorContext bound{SystemFiles(), kToken, ServedNames("192.0.2.7", kPort), std::nullopt};
  HttpRequest request(http::verb::get, "/", 11);
  request.set(http::field::host, "192.0.2.7:8437");
  EXPECT_EQ(HandleRequest(bound, request).result_int(), 200);
  const EditorContext v6{SystemFiles(), kToken, ServedNames("fe80::1", kPort), std::nullopt};
  // Replaces the Host set for the IPv4 case, so the same request can be used again.
  request.set(http::field::host, "[fe80::1]:8437");
  EXPECT_EQ(HandleRequest(v6, request).result_int(), 200);
  EXPECT_EQ(ServedNames("fe80::1", kPort).BaseUrl(), "http://[fe80::1]:8437/");
}

TEST_F(RequestRulesTest, TheTokenIsNeededOnEveryApiPathAndOnlyThere) {
  struct Case {
    std::string authorization;
    int status;
  };
  // The scheme may be in either case and be followed by several spaces, but a tab or no space is
  // refused. The token must match in full: one character too many, one too few, or 63 right ones
  // and a wrong last one all give 401.
  const std::vector<Case> cases = {
      {"Bearer " + kToken, 200},
      {"", 401},
      {kToken, 401},
      {"bearer " + kToken, 200},  // the scheme is case-insensitive
      {"BEARER   " + kToken, 200},
      {"Bearer" + kToken, 401},
      {"Bearer\t" + kToken, 401},
      {"Bearer " + kToken + "a", 401},
      {"Bearer " + kToken.substr(1), 401},
      {"Bearer " + std::string(63, 'a') + "b", 401},
      {"Basic " + kToken, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.authorization);
    const HttpResponse response =
        Send(http::verb::get, "/api/levels",
             {Host("127.0.0.1:8437"), {http::field::authorization, c.authorization}});
    EXPECT_EQ(response.result_int(), c.status);
    // HTTP wants a 401 to name the scheme the client should use.
    if (c.status == 401) {
      EXPECT_EQ(response[http::field::www_authenticate], "Bearer");
    }
  }
  // Paths that do not exist get 401 as well, not 404, so without the token a client cannot tell
  // which API paths are real.
  for (const char* target : {"/api/songs", "/api/songs/1", "/api/export", "/api/x", "/api/"}) {
    EXPECT_EQ(Send(http::verb::get, target, {Host("127.0.0.1:8437")}).result_int(), 401) << target;
  }
  EXPECT_EQ(Send(http::verb::get, "/", {Host("127.0.0.1:8437")}).result_int(), 200);
}

TEST_F(RequestRulesTest, AWriteFromAnotherOriginIsForbiddenAReadIsNot) {
  struct Case {
    http::verb method;
    std::string origin;
    int status;
  };
  // An origin is the server's own only if scheme, host and port all agree: https or port 8438
  // makes it foreign, and so does the text null. The 415 rows carry no Content-Type, so they show
  // that the origin check was passed and the next one reached.
  const std::vector<Case> cases = {
      {http::verb::post, "http://evil.example", 403},
      {http::verb::put, "http://localhost:8438", 403},
      {http::verb::delete_, "null", 403},
      {http::verb::patch, "https://127.0.0.1:8437", 403},
      {http::verb::post, "http://127.0.0.1:8437", 415},  // passes on to the body check
      {http::verb::post, "http://localhost:8437", 415},
      {http::verb::get, "http://evil.example", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    // PATCH is not a method of /api/songs and would give 405, so its 403 shows that the origin is
    // looked at before the method.
    const std::string target = c.method == http::verb::get ? "/api/levels" : "/api/songs";
    EXPECT_EQ(Send(c.method, target,
                   {Host("127.0.0.1:8437"), Bearer(kToken), {http::field::origin, c.origin}}, "{}")
                  .result_int(),
              c.status);
  }
  // None of the refused writes may have made the songs file.
  EXPECT_FALSE(std::filesystem::exists("SONGS.DAT"));
}

TEST_F(RequestRulesTest, BodiesOverTheirLimitAre413) {
  // One byte over the limit, and only spaces: the 413 shows that the size is checked before the
  // body is parsed as JSON.
  const std::string song(kSongBodyLimit + 1, ' ');
  EXPECT_EQ(
      Send(
          http::verb::post, "/api/songs",
          {Host("127.0.0.1:8437"), Bearer(kToken), {http::field::content_type, "application/json"}},
          song)
          .result_int(),
      413);
  // The limit is chosen by path with the query still attached, since it is needed before the
  // request is taken apart any further.
  EXPECT_EQ(BodyLimitFor("/api/import?mode=append"), kImportBodyLimit);
  EXPECT_EQ(BodyLimitFor("/api/songs/3"), kSongBodyLimit);
  // The largest export fits an import.
  EXPECT_GT(kImportBodyLimit, static_cast<std::uint64_t>(kMaxSongs) * 1200);
}

TEST_F(RequestRulesTest, NoCorsHeaderAndTheSecurityHeadersOnEveryAnswer) {
  // Two of these targets do not exist, so the 404 answers are held to the same headers as the 200
  // ones.
  for (const char* target : {"/", "/api/levels", "/nothing", "/api/nothing"}) {
    SCOPED_TRACE(target);
    const HttpResponse response = Send(
        http::verb::get, target,
        {Host("127.0.0.1:8437"), Bearer(kToken), {http::field::origin, "http://evil.example"}});
    // A field that is absent reads as empty, so this passes when the header is not sent.
    EXPECT_EQ(response[http::field::access_control_allow_origin], "");
    EXPECT_NE(response["Content-Security-Policy"].find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(response["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(response["Referrer-Policy"], "no-referrer");
  }
  EXPECT_EQ(Send(http::verb::get, "/api/levels",
                 {Host("127.0.0.1:8437"), Bearer(kToken)})[http::field::cache_control],
            "no-store");
}

TEST_F(RequestRulesTest, PageFilesAreOnlyTheBuiltInOnes) {
  // Paths are matched exactly against the built-in names: dots, encoded dots (%2e%2e is ..), a
  // slash at the end or a doubled one at the start all give 404 and never lead to a file on disk.
  for (const char* target : {"/../CMakeLists.txt", "/%2e%2e/SONGS.DAT", "/web/page/index.html",
                             "/index.html/", "//index.html"}) {
    EXPECT_EQ(Send(http::verb::get, target, {Host("127.0.0.1:8437")}).result_int(), 404) << target;
  }
  // The path is known and only the method is wrong, hence 405 and not 404.
  EXPECT_EQ(Send(http::verb::post, "/", {Host("127.0.0.1:8437")}).result_int(), 405);
  const HttpResponse page = Send(http::verb::get, "/index.html", {Host("127.0.0.1:8437")});
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_EQ(page[http::field::content_type], "text/html; charset=utf-8");
}

TEST_F(RequestRulesTest, MoreThanOneHostOrOriginIs400) {
  struct Case {
    std::vector<std::pair<http::field, std::string>> fields;
    int status;
  };
  // Two Hosts are refused even when they are equal, and in either order: with the wrong one first
  // the answer is still 400, not 421. The last row has one of each field and gets as far as the
  // missing Content-Type, 415.
  const std::vector<Case> cases = {
      {{Host("127.0.0.1:8437"), Host("127.0.0.1:8437")}, 400},
      {{Host("127.0.0.1:8437"), Host("rebind.example:8437")}, 400},
      {{Host("rebind.example:8437"), Host("127.0.0.1:8437")}, 400},
      {{Host("127.0.0.1:8437"),
        {http::field::origin, "http://127.0.0.1:8437"},
        {http::field::origin, "http://evil.example"}},
       400},
      {{Host("127.0.0.1:8437"), {http::field::origin, "http://127.0.0.1:8437"}}, 415},
  };
  for (const Case& c : cases) {
    HttpRequest request(http::verb::post, "/api/songs", 11);
    // insert keeps fields of the same name side by side, where set would leave only the last.
    for (const auto& [field, value] : c.fields) request.insert(field, value);
    request.set(http::field::authorization, "Bearer " + kToken);
    request.prepare_payload();
    EXPECT_EQ(HandleRequest(context_, request).result_int(), c.status) << c.fields.size();
  }
}

TEST_F(RequestRulesTest, AnAbsoluteFormTargetIsAnsweredWithItsAuthorityAsTheHost) {
  struct Case {
    std::string target;
    std::string host;
    int status;
  };
  // The scheme counts as well as the authority: https on the right host and port is still 421, as
  // this server speaks plain http.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8437/api/levels", "127.0.0.1:8437", 200},
      // The authority stands in for the Host header, which is ignored.
      {"http://localhost:8437/api/levels", "rebind.example:8437", 200},
      {"http://rebind.example:8437/api/levels", "127.0.0.1:8437", 421},
      {"https://127.0.0.1:8437/api/levels", "127.0.0.1:8437", 421},
      {"http://127.0.0.1:8437/", "127.0.0.1:8437", 200},
      {"http://127.0.0.1:8437/api/nothing", "127.0.0.1:8437", 404},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Send(http::verb::get, c.target, {Host(c.host), Bearer(kToken)}).result_int(),
              c.status)
        << c.target;
  }
}

TEST_F(RequestRulesTest, HeadIsGetWithoutTheBody) {
  for (const char* target : {"/", "/code-page.js", "/api/levels", "/api/songs"}) {
    SCOPED_TRACE(target);
    const HttpResponse get =
        Send(http::verb::get, target, {Host("127.0.0.1:8437"), Bearer(kToken)});
    const HttpResponse head =
        Send(http::verb::head, target, {Host("127.0.0.1:8437"), Bearer(kToken)});
    EXPECT_EQ(head.result_int(), 200);
    EXPECT_EQ(head.body(), "");
    EXPECT_FALSE(get.body().empty());
    // HEAD has to announce the length that GET would send, although its own body is empty. Copying
    // the size of the empty body would give 0.
    EXPECT_EQ(head[http::field::content_length], std::to_string(get.body().size()));
    EXPECT_EQ(head[http::field::content_type], get[http::field::content_type]);
  }
  // Every Allow a 405 gives names HEAD beside GET.
  for (const char* target : {"/", "/api/songs", "/api/levels", "/api/export", "/api/songs/1"}) {
    // PATCH is allowed on none of these paths. Without an Origin field it gets past the origin
    // check and reaches the one for the method.
    const HttpResponse refused =
        Send(http::verb::patch, target, {Host("127.0.0.1:8437"), Bearer(kToken)});
    EXPECT_EQ(refused.result_int(), 405) << target;
    EXPECT_NE(refused[http::field::allow].find("GET, HEAD"), std::string::npos) << target;
  }
}

TEST_F(RequestRulesTest, EveryApiAnswerIsNoStoreTheRefusalsBeforeTheTokenToo) {
  struct Case {
    http::verb method;
    std::string target;
    std::vector<std::pair<http::field, std::string>> fields;
    int status;
  };
  // Only the last row has a token. The broken escape %zz gives 400 rather than 401, so the target
  // is decoded before the token is looked at.
  const std::vector<Case> cases = {
      {http::verb::get, "/api/levels", {Host("rebind.example:8437")}, 421},
      {http::verb::post,
       "/api/songs",
       {Host("127.0.0.1:8437"), {http::field::origin, "null"}},
       403},
      {http::verb::get, "/api/songs?q=%zz", {Host("127.0.0.1:8437")}, 400},
      {http::verb::get, "/api/%zz", {Host("127.0.0.1:8437")}, 400},
      {http::verb::get, "/api/levels", {Host("127.0.0.1:8437"), Host("127.0.0.1:8437")}, 400},
      {http::verb::get, "/api/levels", {Host("127.0.0.1:8437")}, 401},
      {http::verb::get, "/api/nothing", {Host("127.0.0.1:8437"), Bearer(kToken)}, 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    HttpRequest request(c.method, c.target, 11);
    // Needed for the row with two Hosts; set would turn it into a valid request without a token
    // and give 401.
    for (const auto& [field, value] : c.fields) request.insert(field, value);
    const HttpResponse response = HandleRequest(context_, request);
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(response[http::field::cache_control], "no-store");
  }
  // The page may be kept by a browser but has to be checked with the server before it is used
  // again.
  EXPECT_EQ(Send(http::verb::get, "/", {Host("127.0.0.1:8437")})[http::field::cache_control],
            "no-cache");
}

TEST_F(RequestRulesTest, ErrorBodiesQuoteInvalidUtf8FromTheUrlAsEscapes) {
  // The three escapes decode to bytes that are not UTF-8 and could not stand in JSON as they are.
  // Each is written as text, so %ff becomes \xff, and JSON then doubles the backslash.
  const HttpResponse response =
      Send(http::verb::get, "/api/%ff%c0%af", {Host("127.0.0.1:8437"), Bearer(kToken)});
  EXPECT_EQ(response.result_int(), 404);
  EXPECT_EQ(response.body(),
            "{\"error\":\"no such API path: \\\"/api/\\\\xff\\\\xc0\\\\xaf\\\"\"}");
}

// AnswerFromHeader decides before a body has been read. It gives a response where the header
// settles the matter, and nothing where the request must go on to the full handler, even for a GET
// of the API that has no body.
TEST_F(RequestRulesTest, TheHeaderAloneAnswersEveryRefusalAndThePageButNotTheApi) {
  struct Case {
    http::verb method;
    std::string target;
    std::vector<std::pair<http::field, std::string>> fields;
    int status;  // 0: the body is to be read
  };
  // Exactly the limit is still allowed: with the token the body is to be read, without it the
  // answer is 401. The 16385 row has no token either and gives 413, so the size is checked before
  // the token.
  const std::string declaredImport = std::to_string(kImportBodyLimit);
  const std::vector<Case> cases = {
      {http::verb::post, "/api/import", {Host("rebind.example:8437")}, 421},
      {http::verb::post,
       "/api/import",
       {Host("127.0.0.1:8437"), {http::field::origin, "null"}},
       403},
      {http::verb::post,
       "/api/songs",
       {Host("127.0.0.1:8437"), {http::field::content_length, "16385"}},
       413},
      {http::verb::post,
       "/api/import",
       {Host("127.0.0.1:8437"), {http::field::content_length, declaredImport}},
       401},
      {http::verb::post,
       "/api/import",
       {Host("127.0.0.1:8437"), Bearer(kToken), {http::field::content_length, declaredImport}},
       0},
      {http::verb::post,
       "/api/import",
       {Host("127.0.0.1:8437"), Bearer(kToken), {http::field::content_length, "99999999999"}},
       413},
      {http::verb::get, "/", {Host("127.0.0.1:8437")}, 200},
      {http::verb::get, "/api/levels", {Host("127.0.0.1:8437"), Bearer(kToken)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + std::to_string(c.status));
    HttpRequest header(c.method, c.target, 11);
    // The payload is not prepared here, so the declared Content-Length stays although the body is
    // empty.
    for (const auto& [field, value] : c.fields) header.set(field, value);
    const std::optional<HttpResponse> answer = AnswerFromHeader(context_, header);
    // No response is turned into 0, which is no HTTP status, so that one number can stand for both
    // outcomes.
    EXPECT_EQ(answer ? static_cast<int>(answer->result_int()) : 0, c.status);
  }
}

}  // namespace
}  // namespace quav::test
