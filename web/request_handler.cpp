#include "web/request_handler.h"

#include <cerrno>

#include "quavsongs/run_time_message.h"
#include "platform/errors/run_time_error.h"
#include "platform/text/message_text.h"
#include "web/access_token.h"
#include "web/code_page_script.h"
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

constexpr std::string_view kCodePagePath = "/code-page.js";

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
  const bool codePage = target.path == kCodePagePath;
  if (asset == nullptr && !codePage) {
    return ErrorResponse(http::status::not_found, "no such page: " + InQuotes(target.path));
  }
  if (request.method() != http::verb::get) {
    HttpResponse response =
        ErrorResponse(http::status::method_not_allowed, "the page's files are only read (GET)");
    response.set(http::field::allow, "GET");
    return response;
  }
  HttpResponse response(http::status::ok, 11);
  if (codePage) {
    response.set(http::field::content_type, "text/javascript; charset=utf-8");
    response.body() = CodePageScript();
  } else {
    response.set(http::field::content_type, std::string(asset->contentType));
    response.body() = std::string(asset->bytes);
  }
  return response;
}

HttpResponse Answer(const EditorContext& context, const HttpRequest& request, bool& api) {
  const auto host = request.find(http::field::host);
  if (host == request.end() || !context.names.HostAllowed(AsView(host->value()))) {
    return ErrorResponse(http::status::misdirected_request,
                         "this server answers only to " + context.names.BaseUrl() +
                             " and the loopback names at its port");
  }
  const auto origin = request.find(http::field::origin);
  if (IsWrite(request.method()) && origin != request.end() &&
      !context.names.OriginAllowed(AsView(origin->value()))) {
    return ErrorResponse(http::status::forbidden,
                         "a change may come only from this server's own page");
  }
  const std::string_view rawTarget = AsView(request.target());
  if (request.body().size() > BodyLimitFor(rawTarget)) {
    return ErrorResponse(http::status::payload_too_large,
                         "the body is over " + std::to_string(BodyLimitFor(rawTarget)) + " bytes");
  }
  const RequestTarget target = ParseTarget(rawTarget);
  if (target.malformed)
    return ErrorResponse(http::status::bad_request, "bad percent escape in the URL");
  api = target.path.substr(0, kApiPrefix.size()) == kApiPrefix;
  if (!api) return PageFile(request, target);
  if (!BearerMatches(AsView(request[http::field::authorization]), context.token)) {
    HttpResponse response = ErrorResponse(
        http::status::unauthorized,
        "send the token of the address the server printed as Authorization: Bearer TOKEN");
    response.set(http::field::www_authenticate, "Bearer");
    return response;
  }
  try {
    return AnswerSongApi(context, request, target);
  } catch (const RunTimeError& error) {
    return ErrorResponse(StatusFor(error), RunTimeErrorLine(error));
  }
}

}  // namespace

HttpResponse HandleRequest(const EditorContext& context, const HttpRequest& request) {
  bool api = false;
  HttpResponse response = Answer(context, request, api);
  response.version(request.version() == 10 ? 10 : 11);
  response.keep_alive(request.keep_alive());
  AddSecurityHeaders(response, api);
  response.prepare_payload();
  return response;
}

}  // namespace quav
