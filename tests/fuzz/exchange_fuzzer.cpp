// Arbitrary bytes on one connection to the web editor's whole server: the
// HTTP server with the editor's handlers on a small SONGS.DAT, listening on
// loopback in this process, so the header, the body's framing (lengths,
// chunks, extensions, trailers), pipelining and closing are all exercised as
// a client meets them.
//
// Input: the bytes a client sends, then it shuts its sending side and reads
// until the server closes. The bytes may hold the server's token (the corpus
// does), so requests get past the rules too.
//
// Besides what the sanitizers catch, it checks the server's promises: what
// comes back is a sequence of whole HTTP answers, none a 5xx but 501 (a
// transfer coding it does not decode), each with a
// Date and the security headers, none to HEAD with a body; nothing follows an
// answer that says it closes; no more answers than requests were sent (a
// body read as a request would show as one more); and SONGS.DAT is always
// whole records with its header byte for byte.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/files/file_system.h"
#include "songfile/song_record.h"
#include "tests/fuzz/scratch_directory.h"
#include "web/http_server.h"
#include "web/request_handler.h"
#include "web/request_limits.h"
#include "web/request_parser.h"

namespace quav::fuzz {
namespace {

// The token and the address the corpus sends (the Host is compared as text,
// so the port the system chose does not matter).
const std::string kToken(64, '7');
const std::string kSongFile = "SONGS.DAT";

std::string SmallSongFile() {
  std::string bytes;
  auto put = [&bytes](const RecordBytes& encoded) {
    bytes.append(reinterpret_cast<const char*>(encoded.data()), encoded.size());
  };
  put(EncodeHeaderRecord(4242));
  for (std::int16_t number = 1; number <= 3; ++number) {
    const std::string title = "Song " + std::to_string(number);
    RecordBytes song;
    EncodeSong({.level = static_cast<char>('0' + number), .title = title, .number = number}, song);
    put(song);
  }
  return bytes;
}

// One server for the whole run.
struct Served {
  Served() {
    ServerLimits limits;
    limits.headerTimeout = std::chrono::milliseconds(500);
    limits.bodyTimeout = std::chrono::milliseconds(500);
    limits.writeTimeout = std::chrono::milliseconds(500);
    limits.lingerTimeout = std::chrono::milliseconds(100);
    limits.lingerQuiet = std::chrono::milliseconds(20);
    limits.threads = 1;
    limits.workers = 1;
    server = std::make_unique<HttpServer>("127.0.0.1", 0, limits, false);
    context = std::make_unique<EditorContext>(
        EditorContext{SystemFiles(), kToken, ServedNames("127.0.0.1", 8437), std::nullopt});
    RequestHandlers handlers;
    handlers.fromHeader = [this](const HttpRequest& header) {
      return AnswerFromHeader(*context, header);
    };
    handlers.answer = [this](const HttpRequest& request) {
      return HandleRequest(*context, request);
    };
    runner = std::thread([this, handlers] { server->Run(handlers); });
  }
  std::unique_ptr<HttpServer> server;
  std::unique_ptr<EditorContext> context;
  std::thread runner;
};

struct Exchanged {
  std::string answers;
  bool hung = false;  // neither answered nor closed in time
};

Exchanged Exchange(std::uint16_t port, std::string_view bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A connect that libFuzzer's SIGALRM (below) interrupts goes on in the
    // background: wait until it is done and take its outcome.
    int error = errno;
    if (error == EINTR) {
      pollfd done{fd, POLLOUT, 0};
      int polled = 0;
      do {
        polled = ::poll(&done, 1, 8000);
      } while (polled < 0 && errno == EINTR);
      if (polled == 0) Fail("connect did not finish in 8 s");
      socklen_t length = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    }
    if (error != 0) Fail(std::string("connect failed: ") + std::strerror(error));
  }
  // Inputs are small (-max_len): they fit the socket's buffer.
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t put = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;  // libFuzzer's SIGALRM, as below
    if (put <= 0) break;                      // the server closed early
    sent += static_cast<std::size_t>(put);
  }
  ::shutdown(fd, SHUT_WR);
  Exchanged exchanged;
  // Nothing from the server for this long is a hang.
  constexpr std::chrono::seconds kQuiet{8};
  auto deadline = std::chrono::steady_clock::now() + kQuiet;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    // The server's own timeouts end every exchange well before this (and
    // before libFuzzer's -timeout of tools/fuzz.sh). With -timeout, libFuzzer
    // raises SIGALRM every few seconds and poll returns EINTR whenever the
    // signal lands while it waits, which is no sign of the server: the wait
    // goes on for what is left of it.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      exchanged.hung = true;
      break;
    }
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    exchanged.answers.append(buffer, static_cast<std::size_t>(got));
    deadline = std::chrono::steady_clock::now() + kQuiet;
  }
  // A reset, not a close: the server closed first, and its side of the
  // connection would otherwise wait out TIME_WAIT holding this port, until
  // a run of many thousand exchanges has no port left to connect from.
  const linger reset{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  ::close(fd);
  return exchanged;
}

// The methods of the requests in `bytes` whose header the server's parser
// reads, in order; after one it cannot read whole, the server reads no more.
std::vector<http::verb> MethodsSent(std::string_view bytes) {
  std::vector<http::verb> methods;
  while (!bytes.empty()) {
    // The header first, then the body within its target's limit, as the
    // server reads them: a declared length over the limit is refused there,
    // and here it would have the parser reserve that many bytes.
    RequestParser parser;
    boost::beast::error_code error;
    std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
    if (error || !parser.is_header_done()) break;
    methods.push_back(parser.get().method());
    const std::uint64_t limit = BodyLimitFor(AsView(parser.get().target()));
    if (parser.content_length().value_or(0) > limit) break;
    parser.body_limit(limit);
    parser.eager(true);
    if (!parser.is_done()) {
      used += parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), error);
    }
    if (error || !parser.is_done()) break;
    bytes.remove_prefix(used);
  }
  return methods;
}

void CheckAnswers(std::string_view answers, std::string_view sent) {
  const std::vector<http::verb> methods = MethodsSent(sent);
  // Every answer is for a request whose header was read, but the last,
  // which may refuse one that was not.
  const std::size_t mostAnswers = methods.size() + 1;
  std::size_t count = 0;
  while (!answers.empty()) {
    if (++count > mostAnswers) Fail("more answers than requests were sent");
    http::response_parser<http::string_body> parser;
    if (count <= methods.size() && methods[count - 1] == http::verb::head) parser.skip(true);
    parser.body_limit(64 * 1024 * 1024);
    parser.eager(true);
    boost::beast::error_code error;
    const std::size_t used = parser.put(boost::asio::buffer(answers.data(), answers.size()), error);
    if (error || !parser.is_done()) {
      Fail("not a whole HTTP answer: " + std::string(answers.substr(0, 200)));
    }
    const auto& answer = parser.get();
    answers.remove_prefix(used);
    // 100 Continue, an interim answer, carries none of a final answer's
    // headers and comes before the answer to the same request.
    if (answer.result_int() == 100) {
      --count;
      continue;
    }
    // 501 is the answer to a transfer coding the server does not decode.
    if (answer.result_int() >= 500 && answer.result_int() != 501)
      Fail("status " + std::to_string(answer.result_int()));
    for (const char* header : {"Date", "Content-Security-Policy", "X-Content-Type-Options"}) {
      if (answer[header].empty()) Fail(std::string("no ") + header);
    }
    if (!answer.keep_alive() && !answers.empty()) Fail("bytes after an answer that closes");
  }
}

}  // namespace
}  // namespace quav::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quav;
  using namespace quav::fuzz;
  // The server runs for the whole run; the handler meets files only while
  // an exchange runs, in the scratch directory. A broken promise is reported
  // outside it, so libFuzzer writes the input where it was told to.
  static Served* served = new Served;
  const std::string_view sent(reinterpret_cast<const char*>(data), size);
  const std::string before = SmallSongFile();
  Exchanged exchanged;
  std::optional<std::string> after;
  {
    InScratchDirectory scratch;
    WriteWholeFile(kSongFile, before);
    exchanged = Exchange(served->server->Port(), sent);
    after = ReadWholeFile(kSongFile);
  }
  if (exchanged.hung) Fail("the server neither answered nor closed");
  CheckAnswers(exchanged.answers, sent);
  if (!after) Fail("SONGS.DAT is gone");
  if (after->size() % kSongRecordSize != 0) Fail("SONGS.DAT is not whole records");
  if (after->compare(0, kSongRecordSize, before, 0, kSongRecordSize) != 0) Fail("header changed");
  return 0;
}
