/*
 * Accepts connections and runs each as a Session, a chain of asynchronous steps: read the header,
 * check its size limits, read the body, call the handler, write the answer, then start over or
 * close. Run lends its threads to one io_context that drives all sessions, and each session has
 * its own strand, so its steps never overlap while different sessions run in parallel. The shared
 * State holds the limits, the handler and the acceptor. Stop ends the accept loop and makes Run
 * return.
 */
#include "web/http_server.h"

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quav {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using ErrorCode = boost::system::error_code;

// Sessions point at the state, which outlives them: destroying the
// io_context destroys the sessions its handlers still hold, and they then
// touch only the shared count of connections.
struct HttpServer::State {
  std::shared_ptr<std::atomic<std::size_t>> connections =
      std::make_shared<std::atomic<std::size_t>>(0);
  ServerLimits limits;
  // Called from whichever thread runs the session, so with several threads calls can overlap and
  // the handler must allow for that.
  RequestHandler handler;
  // Declared before the acceptor and the signal set, which are built on it and must be destroyed
  // before it.
  net::io_context io;
  tcp::acceptor acceptor{io};
  net::signal_set signals{io};
};

namespace {

// Lives as long as a pending operation holds its shared pointer; when a step starts no further
// operation, the session is destroyed and leaves the count.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer::State* state)
      : stream_(std::move(socket)), state_(state), connections_(state->connections) {}
  ~Session() { --*connections_; }

  void Start() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadHeader(); });
  }
  // The connection is over the cap: one answer saying so, then close.
  void Refuse() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] {
      self->WriteResponse(UnreadableRequestResponse(http::status::service_unavailable,
                                                    "too many connections; try again"));
    });
  }

 private:
  void ReadHeader() {
    // A Beast parser reads a single message, so each request gets a new one.
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kSongBodyLimit);
    // One deadline for the whole header, which trickled bytes do not extend. It also covers the
    // idle wait between requests on a kept-alive connection.
    stream_.expires_after(state_->limits.headerTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](ErrorCode error, std::size_t) { self->OnHeader(error); });
  }

  void OnHeader(ErrorCode error) {
    if (error) return Unreadable(error);
    const std::string_view target = AsView(parser_->get().target());
    const std::uint64_t limit = BodyLimitFor(target);
    // A body sent without a Content-Length is held to this limit while it is read.
    parser_->body_limit(limit);
    const auto length = parser_->content_length();
    // Refuses on the declared length before reading the body; a length equal to the limit passes.
    if (length && *length > limit) {
      return WriteResponse(UnreadableRequestResponse(
          http::status::payload_too_large, "the body is over " + std::to_string(limit) + " bytes"));
    }
    stream_.expires_after(state_->limits.bodyTimeout);
    // Such a client holds its body back until it is told to go on, so the interim answer must be
    // written before the body is read.
    if (beast::iequals(parser_->get()[http::field::expect], "100-continue")) {
      // Shared with the completion handler because the message must outlive the asynchronous
      // write.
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
    const HttpRequest request = parser_->release();
    // An empty parser tells WriteResponse that the request was read to its end.
    parser_.reset();
    WriteResponse(state_->handler(request));
  }

  // A read that failed: the client went, was too slow, or sent what is not
  // HTTP or over a limit, which gets its 4xx.
  void Unreadable(ErrorCode error) {
    // Nobody is left to answer, or the client was too slow: close without a response.
    if (error == http::error::end_of_stream || error == beast::error::timeout ||
        error == net::error::eof || error == net::error::connection_reset ||
        error == net::error::operation_aborted || error == http::error::partial_message) {
      return Close();
    }
    if (error == http::error::header_limit) {
      return WriteResponse(UnreadableRequestResponse(
          http::status::request_header_fields_too_large,
          "the request line and headers are over " + std::to_string(kHeaderLimit) + " bytes"));
    }
    if (error == http::error::body_limit || error == http::error::buffer_overflow) {
      return WriteResponse(
          UnreadableRequestResponse(http::status::payload_too_large, "the body is over its limit"));
    }
    WriteResponse(UnreadableRequestResponse(http::status::bad_request,
                                            "malformed HTTP request: " + error.message()));
  }

  void WriteResponse(HttpResponse response) {
    // Kept in the member because async_write needs the message until it completes.
    response_ = std::move(response);
    // A parser still present means part of the request may be unread, and those bytes would be
    // taken for the next request if the connection stayed open.
    const bool close = !response_.keep_alive() || parser_.has_value();
    if (close) response_.keep_alive(false);
    stream_.expires_after(state_->limits.writeTimeout);
    http::async_write(stream_, response_,
                      [self = shared_from_this(), close](ErrorCode error, std::size_t) {
                        if (error || close) return self->Close();
                        self->ReadHeader();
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
  std::shared_ptr<std::atomic<std::size_t>> connections_;
  // Kept across reads, since one read may bring in bytes of the body or of the next request along
  // with the header.
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  HttpResponse response_;
};

void Accept(HttpServer::State* state) {
  state->acceptor.async_accept(
      net::make_strand(state->io), [state](ErrorCode error, tcp::socket socket) {
        // Ends the loop once the acceptor is closed; after other errors it goes on accepting.
        if (error == net::error::operation_aborted || !state->acceptor.is_open()) return;
        if (!error) {
          // The count includes this connection: with a cap of 4, the fifth makes it 5 and is
          // refused. Refused sessions count too until they are gone.
          const std::size_t open = ++*state->connections;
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

}  // namespace

// These answers bypass the handler, so the security headers are added here.
HttpResponse UnreadableRequestResponse(http::status status, std::string_view message) {
  HttpResponse response = ErrorResponse(status, message);
  response.keep_alive(false);
  AddSecurityHeaders(response, true);
  response.prepare_payload();
  return response;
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

void HttpServer::Run(RequestHandler handler) {
  state_->handler = std::move(handler);
  Accept(state_.get());
  std::vector<std::thread> threads;
  // Starts at 1 because the calling thread serves as well: a setting of 2 adds one thread.
  for (unsigned i = 1; i < state_->limits.threads; ++i) {
    threads.emplace_back([this] { state_->io.run(); });
  }
  state_->io.run();
  for (std::thread& thread : threads) thread.join();
}

// The work is posted, so it happens on a thread inside Run and the caller returns at once.
void HttpServer::Stop() {
  // No new connection; run() returns in each thread once the handler it is
  // in, if any, has returned.
  net::post(state_->io, [state = state_.get()] {
    ErrorCode ignored;
    state->acceptor.close(ignored);
    state->io.stop();
  });
}

}  // namespace quav
