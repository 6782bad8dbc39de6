#pragma once
// The requests and responses the web editor's handler works on: Beast's
// message types with the whole body in a string. The handler never sees a
// socket; the server (web/http_server.h) reads and writes these.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <string>
#include <string_view>

namespace quav {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// Beast's own string_view as the standard one.
inline std::string_view AsView(boost::beast::string_view text) {
  return {text.data(), text.size()};
}

// A JSON answer, or {"error": MESSAGE}. The message may quote what a client
// sent: every byte of it that is not part of a UTF-8 character is written as
// \xHH, as the program's messages write control bytes, so the body is UTF-8
// as its Content-Type says.
HttpResponse JsonResponse(http::status status, std::string body);
HttpResponse ErrorResponse(http::status status, std::string_view message);
std::string WithInvalidUtf8Escaped(std::string_view text);

// A time as the Date header writes it (RFC 9110 5.6.7), always in English:
// "Sat, 02 Jan 2027 08:59:39 GMT".
std::string HttpDate(std::chrono::system_clock::time_point when);

// The headers every response carries (a strict Content-Security-Policy,
// nosniff, no referrer), and Cache-Control: no-store for the API. No CORS
// header is ever sent: no other site's page may read an answer.
void AddSecurityHeaders(HttpResponse& response, bool api);

}  // namespace quav
