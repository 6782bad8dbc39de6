/*
 * Runs a request through the rules, then answers it from the page's files or the song API.
 * ApplyRules makes the checks and fills Ruled; an empty answer there means an API request that has
 * passed. AnswerFromHeader uses it before the body is read, and HandleRequest applies it again
 * with the body present, so a rule must work in both cases. Answers from both leave through
 * Finished, which completes their header.
 */
#include "web/request_handler.h"

#include <cerrno>
#include <charconv>
#include <limits>

#include "platform/errors/run_time_error.h"
#include "platform/text/message_text.h"
#include "quavsongs/run_time_message.h"
#include "web/access_token.h"
#include "web/lock_wait.h"
#include "web/page_assets.h"
#include "web/request_limits.h"
#include "web/request_target.h"
#include "web/song_routes.h"

namespace quav {
namespace {

constexpr std::string_view kApiPrefix = "/api/";

bool IsWrite(http::verb method) {
  return method == http::verb::post || method == http::verb::put || method == http::verb::delete_ ||
         method == http::verb::patch;
}

// A disk with no room left is the storage's state, not the server's fault:
// 507 tells a client that retrying will not help until space is freed.
http::status StatusFor(const RunTimeError& error) {
  if (error.systemError == ENOSPC || error.systemError == EDQUOT) {
    return http::status::insufficient_storage;
  }
  return http::status::internal_server_error;
}

HttpResponse PageFile(const HttpRequest& request, const RequestTarget& target) {
  const PageAsset* asset = FindPageAsset(target.path);
  const GeneratedScript* generated = FindGeneratedScript(target.path);
  // An unknown path is 404 whatever the method; 405 is for a path that exists.
  if (asset == nullptr && generated == nullptr) {
    return ErrorResponse(http::status::not_found, "no such page: " + InQuotes(target.path));
  }
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    HttpResponse response = ErrorResponse(http::status::method_not_allowed,
                                          "the page's files are only read (GET, HEAD)");
    response.set(http::field::allow, "GET, HEAD");
    return response;
  }
  HttpResponse response(http::status::ok, 11);
  if (generated != nullptr) {
    response.set(http::field::content_type, "text/javascript; charset=utf-8");
    response.body() = generated->make();
  } else {
    response.set(http::field::content_type, std::string(asset->contentType));
    response.body() = std::string(asset->bytes);
  }
  return response;
}

// The body's length as the header declares it; none when it declares none.
std::optional<std::uint64_t> DeclaredLength(const HttpRequest& request) {
  const auto field = request.find(http::field::content_length);
  if (field == request.end()) return std::nullopt;
  const std::string_view text = AsView(field->value());
  std::uint64_t length = 0;
  // Parsing stops at the first character that is not a digit, so "5, 5" gives 5. A number too
  // large for 64 bits becomes the largest value, which is over either body limit and so leads to
  // 413.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
  // Beast has refused a malformed one; a list of equal lengths is read as one.
  if (error != std::errc()) return std::numeric_limits<std::uint64_t>::max();
  (void)end;
  return length;
}

// A request as the rules see it.
struct Ruled {
  std::optional<HttpResponse> answer;  // the whole answer, when the rules or the page give it
  RequestTarget target;
  bool api = false;
};

Ruled ApplyRules(const EditorContext& context, const HttpRequest& request) {
  Ruled ruled;
  const std::string_view rawTarget = AsView(request.target());
  const TargetForms forms = TargetFormsOf(rawTarget);
  ruled.target = ParseTarget(forms.originForm);
  // Decided first, so every answer under /api/ is marked not to be stored.
  const std::string_view undecoded = forms.originForm;
  // The decoded path counts, so "/%61pi/songs" (%61 is "a") is an API path too and needs the token
  // like the plain spelling.
  ruled.api = undecoded.substr(0, kApiPrefix.size()) == kApiPrefix ||
              ruled.target.path.substr(0, kApiPrefix.size()) == kApiPrefix;
  // Moves ruled out, so the result has to be returned at once and ruled not used afterwards.
  auto refuse = [&](http::status status, std::string message) {
    ruled.answer = ErrorResponse(status, message);
    return std::move(ruled);
  };
  if (request.count(http::field::host) > 1) {
    return refuse(http::status::bad_request, "more than one Host header");
  }
  const auto host = request.find(http::field::host);
  // An absolute-form target names the server itself, so its authority is checked in place of Host,
  // and its scheme must be http. An origin-form target without a Host header is refused.
  const bool hostAllowed =
      forms.absolute ? forms.scheme == "http" && context.names.HostAllowed(forms.authority)
                     : host != request.end() && context.names.HostAllowed(AsView(host->value()));
  if (!hostAllowed) {
    return refuse(http::status::misdirected_request, "this server answers only to " +
                                                         context.names.BaseUrl() +
                                                         " and the loopback names at its port");
  }
  if (request.count(http::field::origin) > 1) {
    return refuse(http::status::bad_request, "more than one Origin header");
  }
  const auto origin = request.find(http::field::origin);
  // A write without an Origin header passes here; under /api/ it still needs the token.
  if (IsWrite(request.method()) && origin != request.end() &&
      !context.names.OriginAllowed(AsView(origin->value()))) {
    return refuse(http::status::forbidden, "a change may come only from this server's own page");
  }
  const std::uint64_t limit = BodyLimitFor(rawTarget);
  // Before the body is read, only the declared length can be over. A chunked body declares none,
  // so its size is checked when HandleRequest applies the rules again. With a limit of 16384, a
  // body of 16384 bytes passes and one of 16385 does not.
  if (DeclaredLength(request).value_or(0) > limit || request.body().size() > limit) {
    return refuse(http::status::payload_too_large,
                  "the body is over " + std::to_string(limit) + " bytes");
  }
  // Decoding stops at a bad escape and leaves the path cut short, so this must come before the
  // path is looked up.
  if (ruled.target.malformed) {
    return refuse(http::status::bad_request, "bad percent escape in the URL");
  }
  if (!ruled.api) {
    ruled.answer = PageFile(request, ruled.target);
    return ruled;
  }
  if (!BearerMatches(AsView(request[http::field::authorization]), context.token)) {
    HttpResponse response = ErrorResponse(
        http::status::unauthorized,
        "send the token of the address the server printed as Authorization: Bearer TOKEN");
    response.set(http::field::www_authenticate, "Bearer");
    ruled.answer = std::move(response);
  }
  return ruled;
}

HttpResponse AnswerApi(const EditorContext& context, const HttpRequest& request,
                       const RequestTarget& target) {
  try {
    if (request.method() != http::verb::head) return AnswerSongApi(context, request, target);
    // The song API sees GET in place of HEAD. The change is made on a copy because Finished still
    // needs the original method to drop the body.
    HttpRequest asGet = request;
    asGet.method(http::verb::get);
    return AnswerSongApi(context, asGet, target);
  } catch (const RunTimeError& error) {
    return ErrorResponse(StatusFor(error), RunTimeErrorLine(error));
  } catch (const LockWaitExpired&) {
    HttpResponse response =
        ErrorResponse(http::status::service_unavailable,
                      "another program is changing SONGS.DAT (the directory is locked); try again");
    response.set(http::field::retry_after, "2");
    return response;
  }
}

HttpResponse Finished(const HttpRequest& request, HttpResponse response, bool api) {
  // The version comes first because keep_alive writes the Connection field according to it: 1.1
  // stays open by default, 1.0 does not.
  response.version(request.version() == 10 ? 10 : 11);
  response.keep_alive(request.keep_alive());
  AddSecurityHeaders(response, api);
  // Sets Content-Length from the body, so it has to run while the body is whole; clearing it for
  // HEAD any earlier would declare 0.
  response.prepare_payload();
  // HEAD: GET's header, its Content-Length included, and no body.
  if (request.method() == http::verb::head) response.body().clear();
  return response;
}

}  // namespace

std::optional<HttpResponse> AnswerFromHeader(const EditorContext& context,
                                             const HttpRequest& header) {
  Ruled ruled = ApplyRules(context, header);
  if (!ruled.answer) return std::nullopt;
  return Finished(header, std::move(*ruled.answer), ruled.api);
}

HttpResponse HandleRequest(const EditorContext& context, const HttpRequest& request) {
  Ruled ruled = ApplyRules(context, request);
  if (ruled.answer) return Finished(request, std::move(*ruled.answer), ruled.api);
  // Without an answer from the rules the path is an API one, hence the fixed true.
  return Finished(request, AnswerApi(context, request, ruled.target), true);
}

}  // namespace quav
