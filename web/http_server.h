#pragma once
// The web editor's HTTP/1.1 server on Boost.Beast: one session per
// connection that reads a request, hands it to the handler, writes the
// answer and reads again. Every part of a request is bounded before it is
// read (web/request_limits.h), every wait has a timeout, and the connections
// open at once are capped, so no client holds the server or starves others.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "web/http_message.h"
#include "web/request_limits.h"

namespace quav {

using RequestHandler = std::function<HttpResponse(const HttpRequest&)>;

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
  // finished (a change is made whole), then it returns. The handler is
  // called from several threads at once.
  void Run(RequestHandler handler);
  // From any thread.
  void Stop();

  struct State;  // the sessions' shared state, in http_server.cpp

 private:
  std::unique_ptr<State> state_;
};

// A response for a request the server could not read (a header over its
// limit, a malformed request), with the headers every answer carries.
HttpResponse UnreadableRequestResponse(http::status status, std::string_view message);

}  // namespace quav
