#pragma once
// The web editor's HTTP/1.1 server on Boost.Beast: one session per
// connection that reads a request's header, lets the handler refuse or
// answer it from the header alone, reads the body only then, hands the
// request to a worker, writes the answer and reads again. Every part of a
// request is bounded while it is parsed (web/request_limits.h), every wait
// has a timeout, the connections open at once and the bytes of answers held
// for them are capped, so no client holds the server or starves others. An
// exception from the handler is that request's 500 (503 when memory ran
// out); the server goes on serving.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "web/http_message.h"
#include "web/request_limits.h"

namespace quav {

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

struct RequestHandlers {
  // Called on a network thread as soon as the header is read (the request
  // with no body yet): an answer here is sent without reading the body, and
  // the connection closed if a body was coming. Never waits for a file.
  std::function<std::optional<HttpResponse>(const HttpRequest&)> fromHeader;
  // The whole request, on a worker thread.
  RequestHandler answer;
  // Called once the server is stopping, before it waits for the workers.
  std::function<void()> stopping;
};

class HttpServer {
 public:
  // Listens on `address` at `port` (0: the system chooses). With
  // `stopOnSignals`, SIGINT and SIGTERM from now on stop it (they are caught
  // before anyone can be told the address). Throws std::runtime_error when it
  // cannot listen.
  HttpServer(const std::string& address, std::uint16_t port, const ServerLimits& limits,
             bool stopOnSignals);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t Port() const;
  // Serves until Stop or a signal. The requests being handled then are
  // finished (a change is made whole), then it returns. The handlers are
  // called from several threads at once.
  void Run(RequestHandlers handlers);
  // From any thread.
  void Stop();

  struct State;  // the sessions' shared state, in http_server.cpp

 private:
  std::unique_ptr<State> state_;
};

// A response for a request the server could not read (a header over its
// limit, a malformed request) or could not answer, with the headers every
// answer carries; the connection is closed after it.
HttpResponse UnreadableRequestResponse(http::status status, std::string_view message);

}  // namespace quav
