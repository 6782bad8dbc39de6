#include "web/http_server.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "web/request_parser.h"
#include "web/system_sockets.h"
#include "web/transfer_coding.h"

namespace quav {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using ErrorCode = boost::system::error_code;

namespace {

// What the sessions count together; shared, so a session destroyed with the
// io_context still has them.
struct Counters {
  std::atomic<std::size_t> connections{0};
  std::atomic<std::size_t> answerBytes{0};  // bodies of answers being written
};

}  // namespace

// Sessions point at the state, which outlives them: destroying the
// io_context destroys the sessions its handlers still hold, and they then
// touch only the shared counters.
struct HttpServer::State {
  SystemSockets sockets;  // first: started before the io_context, and left after it
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();
  ServerLimits limits;
  RequestHandlers handlers;
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::signal_set signals{io};
  net::steady_timer acceptPause{io};
  // Declared last, so it is joined before the io_context goes.
  std::optional<net::thread_pool> workers;
};

namespace {

HttpResponse ServerAnswer(http::status status, std::string_view message, bool keepAlive) {
  HttpResponse response = ErrorResponse(status, message);
  response.keep_alive(keepAlive);
  AddSecurityHeaders(response, true);
  response.prepare_payload();
  return response;
}

HttpResponse Busy(std::string_view message, bool keepAlive) {
  HttpResponse response = ServerAnswer(http::status::service_unavailable, message, keepAlive);
  response.set(http::field::retry_after, "1");
  return response;
}

// One request's handler call: whatever it throws is that request's answer.
template <class Call>
auto Guarded(Call call) -> decltype(call()) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return Busy("the server ran out of memory answering this request; try again", false);
  } catch (const std::exception& error) {
    return UnreadableRequestResponse(
        http::status::internal_server_error,
        std::string("the server could not answer this request: ") + error.what());
  } catch (...) {
    return UnreadableRequestResponse(http::status::internal_server_error,
                                     "the server could not answer this request");
  }
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer::State* state)
      : stream_(std::move(socket)), state_(state), counters_(state->counters) {}
  ~Session() {
    counters_->answerBytes -= heldBytes_;
    --counters_->connections;
  }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }
  // The connection is over the cap: one answer saying so, then close.
  void Refuse() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      self->refused_ = true;
      self->WriteResponse(Busy("too many connections; try again", false));
    });
  }

 private:
  void ReadHeader() {
    parser_.emplace();
    head_ = false;
    stream_.expires_after(state_->limits.headerTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnHeader(error); });
  }

  // Everything that refuses a request is decided here, before a byte of its
  // body is read and before a client waiting on 100-continue is told to send.
  void OnHeader(ErrorCode error) {
    if (error) return Unreadable(error);
    const HttpRequest& header = parser_->get();
    head_ = header.method() == http::verb::head;
    switch (FramingOf(header)) {
      case Framing::kReadable: break;
      case Framing::kUnreadable:
        return WriteResponse(UnreadableRequestResponse(
            http::status::bad_request,
            "the Transfer-Encoding does not end in chunked (or is sent in HTTP/1.0), so where "
            "the body ends is unknown"));
      case Framing::kUnknownCoding:
        return WriteResponse(
            UnreadableRequestResponse(http::status::not_implemented,
                                      "the only transfer coding this server takes is chunked"));
    }
    std::optional<HttpResponse> early = Guarded([&]() -> std::optional<HttpResponse> {
      if (!state_->handlers.fromHeader) return std::nullopt;
      return state_->handlers.fromHeader(header);
    });
    if (early) return WriteResponse(std::move(*early));
    const std::uint64_t limit = BodyLimitFor(AsView(header.target()));
    const auto declared = parser_->content_length();
    if (declared && *declared > limit) {
      return WriteResponse(UnreadableRequestResponse(
          http::status::payload_too_large, "the body is over " + std::to_string(limit) + " bytes"));
    }
    parser_->body_limit(limit);
    if (parser_->is_done()) return Dispatch();
    stream_.expires_after(state_->limits.bodyTimeout);
    if (beast::iequals(header[http::field::expect], "100-continue")) {
      auto proceed =
          std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(stream_, *proceed,
                        [self = shared_from_this(), proceed](ErrorCode written, std::size_t) {
                          if (written) return self->Close();
                          self->ReadBody();
                        });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnBody(error); });
  }

  void OnBody(ErrorCode error) {
    if (error) return Unreadable(error);
    Dispatch();
  }

  // The whole request to a worker; its answer back on this connection's strand.
  void Dispatch() {
    HttpRequest request = parser_->release();
    parser_.reset();
    net::post(*state_->workers, [self = shared_from_this(), request = std::move(request)] {
      HttpResponse response = Guarded([&] { return self->state_->handlers.answer(request); });
      net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
        self->WriteResponse(std::move(response));
      });
    });
  }

  // A read that failed: the client went, was too slow, or sent what is not
  // HTTP or over a limit, which gets its 4xx.
  void Unreadable(ErrorCode error) {
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == net::error::eof || error == net::error::connection_reset ||
        error == net::error::operation_aborted || error == http::error::partial_message) {
      return Close();
    }
    const bool headerDone = parser_->is_header_done();
    const bool overLimit =
        error == http::error::header_limit || error == http::error::buffer_overflow;
    if (overLimit && (!parser_->GotRequestLine() || parser_->RequestLineTooLong())) {
      return WriteResponse(UnreadableRequestResponse(
          http::status::uri_too_long,
          "the request line is over " + std::to_string(kRequestLineLimit) + " bytes"));
    }
    if (overLimit && !headerDone) {
      return WriteResponse(UnreadableRequestResponse(
          http::status::request_header_fields_too_large,
          "the request line and headers are over " + std::to_string(kHeaderLimit) + " bytes"));
    }
    if (overLimit) {
      return WriteResponse(UnreadableRequestResponse(
          http::status::bad_request, "a chunk-size line or the trailer fields are over " +
                                         std::to_string(kHeaderLimit) + " bytes"));
    }
    if (error == http::error::body_limit) {
      return WriteResponse(
          UnreadableRequestResponse(http::status::payload_too_large, "the body is over its limit"));
    }
    WriteResponse(UnreadableRequestResponse(http::status::bad_request,
                                            "malformed HTTP request: " + error.message()));
  }

  // Takes the answer's bytes from the server's budget for answers being
  // written; false when they would go over it while others hold some.
  bool Hold(std::size_t bytes) {
    std::size_t held = counters_->answerBytes.load();
    for (;;) {
      if (held != 0 && held + bytes > state_->limits.answerBytes) return false;
      if (counters_->answerBytes.compare_exchange_weak(held, held + bytes)) break;
    }
    heldBytes_ = bytes;
    return true;
  }

  void WriteResponse(HttpResponse response) {
    response_ = std::move(response);
    // A request whose body was not read closes its connection: the rest of
    // it must not be taken for the next request.
    const bool bodyUnread = (parser_ && !parser_->is_done()) || refused_;
    const bool close = !response_.keep_alive() || bodyUnread;
    if (close) response_.keep_alive(false);
    const bool unread = bodyUnread || buffer_.size() > 0;
    if (!Hold(response_.body().size())) {
      response_ = Busy("the server is busy sending other answers; try again", !close);
      Hold(response_.body().size());
    }
    response_.set(http::field::date, HttpDate(std::chrono::system_clock::now()));
    // No answer to HEAD has a body, the server's own refusals included.
    if (head_ && !response_.body().empty()) {
      response_.content_length(response_.body().size());
      response_.body().clear();
    }
    stream_.expires_after(state_->limits.writeTimeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this(), close, unread](ErrorCode error, std::size_t) {
                        self->LetGoOfAnswer();
                        if (error) return self->Close();
                        if (close && unread) return self->Linger();
                        if (close) return self->Close();
                        self->ReadHeader();
                      });
  }

  void LetGoOfAnswer() {
    counters_->answerBytes -= heldBytes_;
    heldBytes_ = 0;
    response_ = HttpResponse();
  }

  // Closing with input unread would reset the connection, and a reset can
  // discard the answer before the client reads it: the sending side is shut,
  // and what still comes is read and dropped until the client closes, goes
  // quiet, or the linger time is up.
  void Linger() {
    ErrorCode ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    lingerEnd_ = std::chrono::steady_clock::now() + state_->limits.lingerTimeout;
    Drain();
  }

  void Drain() {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        lingerEnd_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Close();
    stream_.expires_after(std::min(left, state_->limits.lingerQuiet));
    buffer_.clear();
    stream_.async_read_some(buffer_.prepare(buffer_.max_size()),
                            [self = shared_from_this()](ErrorCode error, std::size_t) {
                              if (error) return self->Close();
                              self->Drain();
                            });
  }

  // Errors are ignored, as the client may be gone already. No operation follows, so the session
  // can end.
  void Close() {
    ErrorCode ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  HttpServer::State* state_;
  std::shared_ptr<Counters> counters_;
  // Only what the parser has not taken yet waits here: a header, or a line
  // of a chunked body, never more than the header limit.
  beast::flat_buffer buffer_{kHeaderLimit};
  std::optional<RequestParser> parser_;
  HttpResponse response_;
  std::size_t heldBytes_ = 0;
  bool refused_ = false;
  bool head_ = false;  // the request being answered is HEAD
  std::chrono::steady_clock::time_point lingerEnd_;
};

void Accept(HttpServer::State* state) {
  state->acceptor.async_accept(
      net::make_strand(state->io), [state](ErrorCode error, tcp::socket socket) {
        if (error == net::error::operation_aborted || !state->acceptor.is_open()) return;
        if (error && error != net::error::connection_aborted) {
          // Out of descriptors or memory: another accept now would fail at
          // once, again and again. The connections wait in the backlog.
          state->acceptPause.expires_after(std::chrono::milliseconds(100));
          state->acceptPause.async_wait([state](ErrorCode waited) {
            if (!waited) Accept(state);
          });
          return;
        }
        if (!error) {
          const std::size_t open = ++state->counters->connections;
          auto session = std::make_shared<Session>(std::move(socket), state);
          if (open > state->limits.maxConnections) {
            session->Refuse();
          } else {
            session->Start();
          }
        }
        Accept(state);
      });
}

// A handler that throws out of Beast itself (memory ran out in a read) ends
// that connection, not the thread: run() goes on where it was.
void RunGuarded(net::io_context& io) {
  for (;;) {
    try {
      io.run();
      return;
    } catch (...) {
    }
  }
}

}  // namespace

HttpResponse UnreadableRequestResponse(http::status status, std::string_view message) {
  return ServerAnswer(status, message, false);
}

HttpServer::HttpServer(const std::string& address, std::uint16_t port, const ServerLimits& limits,
                       bool stopOnSignals)
    : state_(std::make_unique<State>()) {
  state_->limits = limits;
  if (stopOnSignals) {
    state_->signals.add(SIGINT);
    state_->signals.add(SIGTERM);
    state_->signals.async_wait([this](ErrorCode error, int) {
      if (!error) Stop();
    });
  }
  ErrorCode error;
  const net::ip::address ip = net::ip::make_address(address, error);
  if (error) throw std::runtime_error("cannot listen on \"" + address + "\": not an IP address");
  const tcp::endpoint endpoint(ip, port);
  // Holds error by reference and so reports whichever call failed last.
  auto fail = [&](const char* what) {
    throw std::runtime_error(std::string("cannot ") + what + " " + address + " port " +
                             std::to_string(port) + ": " + error.message());
  };
  state_->acceptor.open(endpoint.protocol(), error);
  if (error) fail("open a socket for");
  // Lets a restarted server bind while old connections on the port are still in TIME_WAIT.
  state_->acceptor.set_option(net::socket_base::reuse_address(true), error);
  state_->acceptor.bind(endpoint, error);
  if (error) fail("listen on");
  // From here clients can connect and wait in the queue, even before Run is called.
  state_->acceptor.listen(net::socket_base::max_listen_connections, error);
  if (error) fail("listen on");
}

// Stop only posts work and does not wait, so Run must have returned before the server is
// destroyed.
HttpServer::~HttpServer() { Stop(); }

// Asks the socket, so port 0 yields the port the system chose; the acceptor must still be open.
std::uint16_t HttpServer::Port() const { return state_->acceptor.local_endpoint().port(); }

void HttpServer::Run(RequestHandlers handlers) {
  state_->handlers = std::move(handlers);
  state_->workers.emplace(state_->limits.workers);
  Accept(state_.get());
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < state_->limits.threads; ++i) {
    threads.emplace_back([this] { RunGuarded(state_->io); });
  }
  RunGuarded(state_->io);
  for (std::thread& thread : threads) thread.join();
  // The requests a worker has begun are finished; those not begun are dropped.
  state_->workers->stop();
  state_->workers->join();
}

void HttpServer::Stop() {
  // No new connection; run() returns in each network thread once the handler
  // it is in, if any, has returned, and the workers' waits for a lock end.
  net::post(state_->io, [state = state_.get()] {
    ErrorCode ignored;
    state->acceptor.close(ignored);
    state->acceptPause.cancel();
    state->io.stop();
    if (state->handlers.stopping) state->handlers.stopping();
  });
}

}  // namespace quav
