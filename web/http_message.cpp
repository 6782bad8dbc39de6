/*
 * Builds the web editor's JSON and error responses, the date text and the headers that restrict
 * what a browser may do with an answer. An error message has its invalid bytes escaped, is quoted
 * as a JSON string and is then wrapped like any other JSON answer.
 */
#include "web/http_message.h"

#include <cstdio>
#include <ctime>

#include "interchange/json_writer.h"
#include "platform/text/utf8.h"

namespace quav {

std::string WithInvalidUtf8Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    bool whole = lead < 0x80;
    if (!whole) {
      const Utf8Lead rule = Utf8LeadOf(lead);
      length = static_cast<std::size_t>(rule.needed) + 1;
      // The length is tested before the loop reads ahead, so a character cut off by the end of the
      // text is escaped, not read past.
      whole = rule.needed > 0 && i + length <= text.size();
      for (std::size_t k = 1; whole && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // Only the byte after the lead can have a narrower range: after E0 it must be A0 to BF, or
        // the character would be overlong.
        const unsigned char low = k == 1 ? rule.low : 0x80;
        const unsigned char high = k == 1 ? rule.high : 0xBF;
        whole = next >= low && next <= high;
      }
    }
    if (whole) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\\x";
      out.push_back(kHex[lead >> 4]);
      out.push_back(kHex[lead & 0x0F]);
      // Steps over the bad byte alone, so the next one is tried as a new lead: the bytes C3 41
      // give \xc3 and then A.
      ++i;
    }
  }
  return out;
}

std::string HttpDate(std::chrono::system_clock::time_point when) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  // Fills this call's own tm; gmtime would use one shared by all threads.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

HttpResponse JsonResponse(http::status status, std::string body) {
  HttpResponse response(status, 11);
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.body() = std::move(body);
  return response;
}

HttpResponse ErrorResponse(http::status status, std::string_view message) {
  std::string body = "{\"error\":";
  // Invalid bytes are escaped before the JSON quoting, so the backslash this adds is quoted too
  // and a client reads \xff back as plain text.
  AppendJsonString(body, WithInvalidUtf8Escaped(message));
  body += "}";
  return JsonResponse(status, std::move(body));
}

void AddSecurityHeaders(HttpResponse& response, bool api) {
  response.set("Content-Security-Policy",
               "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
               "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Referrer-Policy", "no-referrer");
  // no-cache lets a browser keep a copy but makes it ask before using it again; no-store forbids
  // keeping one.
  response.set(http::field::cache_control, api ? "no-store" : "no-cache");
}

}  // namespace quav
