/*
 * Builds JSON answers and stamps the common headers on a response. Nothing here sets
 * Content-Length, so callers run prepare_payload once the body is final.
 */
#include "web/http_message.h"

#include "interchange/json_writer.h"

namespace quav {

HttpResponse JsonResponse(http::status status, std::string body) {
  // 11 is Beast's form of HTTP/1.1.
  HttpResponse response(status, 11);
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.body() = std::move(body);
  return response;
}

HttpResponse ErrorResponse(http::status status, std::string_view message) {
  std::string body = "{\"error\":";
  // Adds the quotes and escapes the message, which may contain quotes itself.
  AppendJsonString(body, message);
  body += "}";
  return JsonResponse(status, std::move(body));
}

void AddSecurityHeaders(HttpResponse& response, bool api) {
  response.set("Content-Security-Policy",
               "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
               "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  // no-cache lets a browser keep a copy but makes it ask again before using it.
  response.set(http::field::cache_control, api ? "no-store" : "no-cache");
}

}  // namespace quav
