/*
 * Starts the server as a child process and talks to it over loopback, with well-formed HTTP
 * through Beast or with raw bytes on a plain socket. The ServedEditor constructor launches the
 * program, waits for the address line on its standard output and cuts the port and token out of
 * it; its request methods depend on both. Json goes through Api, which adds the token and goes
 * through SendRequest, and that shares Exchange with KeepAliveClient. The process id, the two pipe
 * ends and the exited flag link launch, Wait, Errors and the destructor.
 */
#include "tests/web/served_editor.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/cloexec_pipe.h"
#include "tests/support/launch.h"

namespace quav::test {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Folds ASCII letters and leaves other bytes alone, whatever the locale. Exchange uses it to match
// names regardless of case.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Milliseconds left, for poll. A passed deadline gives 0, because poll takes a negative timeout as
// "wait for ever".
int Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

// The lookup is exact: Exchange stores names in lower case, so "Retry-After" finds nothing where
// "retry-after" does.
std::string Reply::Header(const std::string& lowerName) const {
  const auto found = headers.find(lowerName);
  return found == headers.end() ? std::string() : found->second;
}

namespace {

// One request and its answer on an open connection.
Reply Exchange(beast::tcp_stream& stream, std::uint16_t port, const std::string& method,
               const std::string& target, const Headers& headers, const std::string& body,
               bool keepAlive) {
  http::request<http::string_body> request(http::string_to_verb(method), target, 11);
  bool hostGiven = false;
  for (const auto& [name, value] : headers) {
    // insert keeps fields that share a name, where set would replace them, so a test can send the
    // same header twice.
    request.insert(name, value);
    hostGiven = hostGiven || Lower(name) == "host";
  }
  // Filled in after the loop, so a Host from the caller, in whatever case, is sent as it stands.
  if (!hostGiven) request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  request.keep_alive(keepAlive);
  request.body() = body;
  // Sets Content-Length. An empty POST or PUT still gets "Content-Length: 0", while a GET without
  // a body gets no length.
  if (!body.empty() || method == "POST" || method == "PUT") request.prepare_payload();
  stream.expires_after(std::chrono::seconds(60));
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // 1 GiB, well over Beast's default limit, so a large reply does not fail the read.
  parser.body_limit(1024ull * 1024 * 1024);
  // The answer to HEAD may carry the Content-Length of a body that is not sent; without skip the
  // read would wait for it.
  if (method == "HEAD") parser.skip(true);
  http::read(stream, buffer, parser);
  Reply reply;
  reply.status = static_cast<int>(parser.get().result_int());
  for (const auto& field : parser.get()) {
    // Assignment means that when a header is repeated the last value wins.
    reply.headers[Lower(std::string(field.name_string()))] = std::string(field.value());
  }
  reply.body = parser.get().body();
  return reply;
}

}  // namespace

Reply SendRequest(std::uint16_t port, const std::string& method, const std::string& target,
                  const Headers& headers, const std::string& body) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(std::chrono::seconds(60));
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  Reply reply = Exchange(stream, port, method, target, headers, body, false);
  beast::error_code ignored;
  // The reply is already complete, and the server may have closed first, so an error here says
  // nothing about the exchange.
  stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  return reply;
}

// The stream is built on io, so io must stay declared first: it is then constructed before the
// stream and destroyed after it.
struct KeepAliveClient::Connection {
  net::io_context io;
  beast::tcp_stream stream{io};
};

KeepAliveClient::KeepAliveClient(std::uint16_t port)
    : connection_(std::make_unique<Connection>()), port_(port) {
  connection_->stream.expires_after(std::chrono::seconds(60));
  connection_->stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
}

// Defined here, where Connection is complete; unique_ptr could not delete it from the header,
// which only declares it.
KeepAliveClient::~KeepAliveClient() = default;

// Uses the stream the constructor connected and does not reconnect, so once the server has closed
// it, sending again throws.
Reply KeepAliveClient::Send(const std::string& method, const std::string& target,
                            const Headers& headers, const std::string& body) {
  return Exchange(connection_->stream, port_, method, target, headers, body, true);
}

// Sends the bytes unchecked, so a request may be malformed or cut short, then collects the answer
// without parsing it. Failing to get a socket or connect throws; later failures just end the
// sending or reading.
RawReply SendRaw(std::uint16_t port, const std::string& bytes, std::chrono::milliseconds timeout) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("connect failed");
  }
  RawReply reply;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer into an
    // error return instead of SIGPIPE.
    const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put <= 0) break;  // the server closed early: what it said is what counts
    sent += static_cast<std::size_t>(put);
  }
  // One deadline for the whole answer, counted from the end of sending: a server that trickles
  // bytes does not extend it.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, Remaining(deadline)) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    // 0 is an orderly close and a negative result a failure such as a reset; both count as closed.
    if (got <= 0) {
      reply.closed = true;
      break;
    }
    reply.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return reply;
}

ServedEditor::ServedEditor(const std::filesystem::path& dir, std::vector<std::string> extraArgs,
                           ServeLimits limits) {
  ::signal(SIGPIPE, SIG_IGN);
  int out[2];
  int err[2];
  if (!OpenCloexecPipe(out) || !OpenCloexecPipe(err)) throw std::runtime_error("pipe failed");
  Launch launch;
  launch.program = QUAVSONGS_BINARY;
  launch.args = {"serve", "--port", "0"};
  launch.args.insert(launch.args.end(), extraArgs.begin(), extraArgs.end());
  launch.environment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "HOME=" + dir.string()};
  launch.directory = dir;
  launch.output = out[1];
  launch.errors = err[1];
  // The limits a hostile-client test starts the server under, set in the child.
  launch.inChild = [limits]() {
    // No value leaves the inherited limit. Soft and hard limits are set alike, so an unprivileged
    // server cannot raise its own again.
    auto limit = [](int resource, std::optional<unsigned long> value) {
      if (!value) return true;
      const rlimit wanted{static_cast<rlim_t>(*value), static_cast<rlim_t>(*value)};
      return ::setrlimit(resource, &wanted) == 0;
    };
    if (!limit(RLIMIT_NOFILE, limits.openFiles) || !limit(RLIMIT_AS, limits.addressSpace)) {
      return 125;
    }
    return 0;
  };
  pid_ = LaunchProcess(launch);
  ::close(out[1]);
  ::close(err[1]);
  // With the parent's write ends closed above, a server that dies early gives end-of-file here and
  // ends the loop below, rather than using up the 20 seconds.
  out_ = out[0];
  err_ = err[0];
  // The one line it prints once it listens.
  std::string line;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  // The line may come in several pieces, so reading goes on until its newline.
  while (line.find('\n') == std::string::npos) {
    pollfd ready{out_, POLLIN, 0};
    if (::poll(&ready, 1, Remaining(deadline)) <= 0) break;
    char buffer[256];
    const ssize_t got = ::read(out_, buffer, sizeof buffer);
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t colon = line.rfind(':');
  const std::size_t token = line.find("/#t=");
  if (line.find('\n') == std::string::npos || colon == std::string::npos ||
      token == std::string::npos) {
    throw std::runtime_error("quavsongs serve printed no address: \"" + line + "\" " + Errors());
  }
  address_ = line.substr(0, line.find('\n'));
  port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1, token - colon - 1)));
  token_ = address_.substr(token + 4);
}

// Once Wait has reaped the child its id may belong to another process, so exited_ guards the kill.
// The waitpid after it leaves no zombie.
ServedEditor::~ServedEditor() {
  if (!exited_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

// The caller's headers are added after the token and do not replace it: an Authorization among
// them is sent as a second field. To send none, use SendRequest.
Reply ServedEditor::Api(const std::string& method, const std::string& target,
                        const Headers& headers, const std::string& body) const {
  Headers all = {{"Authorization", "Bearer " + token_}};
  all.insert(all.end(), headers.begin(), headers.end());
  return SendRequest(port_, method, target, all, body);
}

Reply ServedEditor::Json(const std::string& method, const std::string& target,
                         const std::string& body, const std::optional<std::string>& ifMatch) const {
  Headers headers = {{"Content-Type", "application/json"}};
  if (ifMatch) headers.emplace_back("If-Match", *ifMatch);
  return Api(method, target, headers, body);
}

// Reads a line such as "VmHWM:   5120 kB"; stol skips the blanks and stops at the unit, giving
// 5120. Call it before Wait has reaped the server, as the /proc entry goes then.
long ServedEditor::PeakRssKib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  throw std::runtime_error("no VmHWM for the server");
}

// The name may itself hold spaces or parentheses, so splitting starts after the last ')'. Field n
// is then values[n - 3], which puts utime at 11 and stime at 12. With 100 ticks a second, 150 and
// 50 ticks give 2.0 seconds.
double ServedEditor::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the name in parentheses: state is the 3rd, utime the
  // 14th, stime the 15th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> values((std::istream_iterator<std::string>(fields)),
                                  std::istream_iterator<std::string>());
  if (values.size() < 13) throw std::runtime_error("no times for the server");
  const double ticks = static_cast<double>(::sysconf(_SC_CLK_TCK));
  return (std::stod(values[11]) + std::stod(values[12])) / ticks;
}

void ServedEditor::Signal(int signal) const { ::kill(pid_, signal); }

// Polls about every 10 ms without blocking. The status can be collected once, so a call after a
// successful one returns -1, the same as a timeout.
int ServedEditor::Wait(std::chrono::milliseconds timeout) {
  if (exited_) return -1;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      return ExitCodeOf(status);
    }
    // Checked after waitpid, so even a zero timeout looks at the process once.
    if (Clock::now() >= deadline) return -1;
    ::usleep(10'000);
  }
}

// Drains the pipe without waiting for more, so it also works while the server runs. Text returned
// once is gone from the pipe; a later call gives what was written since.
std::string ServedEditor::Errors() {
  std::string text;
  ::fcntl(err_, F_SETFL, ::fcntl(err_, F_GETFL) | O_NONBLOCK);
  char buffer[4096];
  for (ssize_t got; (got = ::read(err_, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace quav::test
