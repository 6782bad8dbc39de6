// What a hostile client on the same machine sends to the real `quavsongs
// serve`, on a real socket, with the server's memory and processor time
// watched from /proc, not only its status lines: endless lines inside a
// chunked body, bodies sent to a foreign Host, a body hidden behind a
// Transfer-Encoding, a token in a trailer, another program's lock, no file
// descriptors left, readers that never read.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/generator/song_generator.h"
#include "tests/support/files.h"
#include "tests/web/served_editor.h"
#include "web/json_body.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1024 * 1024;

int Connect(std::uint16_t port) {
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
  return fd;
}

struct Flooded {
  std::string answer;
  bool closed = false;
  std::size_t sent = 0;
};

// `head`, then `filler` again and again up to `most` bytes, reading what
// comes back all the while, as a client that never stops sending would.
Flooded Flood(std::uint16_t port, const std::string& head, const std::string& filler,
              std::size_t most, std::chrono::milliseconds timeout = 20s) {
  const int fd = Connect(port);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string pending = head;
  std::string block;
  while (block.size() < 256 * 1024) block += filler;
  Flooded result;
  bool sending = true;
  std::size_t offset = 0;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd ready{fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    if (::poll(&ready, 1, 100) < 0) break;
    if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
      if (got > 0) {
        result.answer.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        result.closed = true;
        break;
      }
    }
    if (sending && (ready.revents & POLLOUT)) {
      if (pending.empty()) {
        const std::size_t piece = std::min(block.size() - offset, most - result.sent);
        pending = block.substr(offset, piece);
        offset = (offset + piece) % filler.size();
      }
      const ssize_t put = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
      if (put > 0) {
        pending.erase(0, static_cast<std::size_t>(put));
        result.sent += static_cast<std::size_t>(put);
        if (result.sent >= most + head.size()) sending = false;
      } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
        sending = false;  // the server has closed: what it said is what counts
      }
    }
  }
  ::close(fd);
  return result;
}

std::string Status(const std::string& answer) { return answer.substr(0, 12); }

class HostileClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteGeneratedSongFile(dir_ / "SONGS.DAT", 20, 4242, 5);
    server_ = std::make_unique<ServedEditor>(dir_.Path());
  }
  std::string Host() const { return "Host: 127.0.0.1:" + std::to_string(server_->Port()) + "\r\n"; }
  std::string Auth() const { return "Authorization: Bearer " + server_->Token() + "\r\n"; }
  std::string File() const { return ReadFileBytes(dir_ / "SONGS.DAT"); }

  TempDir dir_;
  std::unique_ptr<ServedEditor> server_;
};

TEST_F(HostileClientTest, EndlessLinesInAChunkedBodyAreCutOffAtTheHeaderLimit) {
  struct Case {
    const char* what;
    std::string start;
    std::string filler;
  };
  const std::vector<Case> cases = {
      {"a chunk extension", "1;", "a"},
      {"trailer fields", "0\r\n", "X-Trailer: yyyyyyyyyyyyyyyyyy\r\n"},
      {"a chunk-size line of zeros", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long before = server_->PeakRssKib();
    const std::string head =
        "POST /api/songs HTTP/1.1\r\n" + Host() + Auth() +
        "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + c.start;
    const Flooded flooded = Flood(server_->Port(), head, c.filler, 64 * kMiB);
    EXPECT_TRUE(Status(flooded.answer) == "HTTP/1.1 400" ||
                Status(flooded.answer) == "HTTP/1.1 431")
        << flooded.answer;
    EXPECT_TRUE(flooded.closed);
    std::printf("%s: %zu bytes sent, peak %ld KiB more\n", c.what, flooded.sent,
                server_->PeakRssKib() - before);
    EXPECT_LT(server_->PeakRssKib() - before, 16 * 1024) << "KiB more at the peak";
  }
  EXPECT_EQ(server_->Api("GET", "/api/levels").status, 200);
}

TEST_F(HostileClientTest, NoBodyIsReadBeforeTheHostAndTokenChecks) {
  const long before = server_->PeakRssKib();
  // 40 connections at once each sending an import to a foreign Host, 8 MiB
  // of it in chunks of 64 KiB.
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
  std::vector<std::future<Flooded>> floods;
  for (int i = 0; i < 40; ++i) {
    floods.push_back(std::async(std::launch::async, [this, &chunk] {
      return Flood(
          server_->Port(),
          "POST /api/import HTTP/1.1\r\nHost: rebind.example:" + std::to_string(server_->Port()) +
              "\r\nContent-Type: text/csv\r\nTransfer-Encoding: chunked\r\n\r\n",
          chunk, 8 * kMiB);
    }));
  }
  for (auto& flood : floods) {
    const Flooded flooded = flood.get();
    EXPECT_EQ(Status(flooded.answer), "HTTP/1.1 421");
    EXPECT_TRUE(flooded.closed);
  }
  std::printf("40 bodies to a foreign Host: peak %ld KiB more\n", server_->PeakRssKib() - before);
  EXPECT_LT(server_->PeakRssKib() - before, 32 * 1024) << "KiB more at the peak";

  // A client waiting on 100-continue is told no before it sends a byte.
  struct Case {
    std::string headers;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"Host: rebind.example:" + std::to_string(server_->Port()) + "\r\n" + Auth(), "HTTP/1.1 421"},
      {Host(), "HTTP/1.1 401"},
      {Host() + "Origin: http://evil.example\r\n" + Auth(), "HTTP/1.1 403"},
      {Host() + Auth(), "HTTP/1.1 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    const RawReply reply = SendRaw(
        server_->Port(),
        "POST /api/import HTTP/1.1\r\n" + c.headers +
            "Content-Type: text/csv\r\nExpect: 100-continue\r\nContent-Length: 1000\r\n\r\n",
        1s);
    EXPECT_EQ(Status(reply.bytes), c.status) << reply.bytes;
  }
}

TEST_F(HostileClientTest, ATransferEncodingNotEndingInChunkedIsRefusedAndHidesNoRequest) {
  struct Case {
    std::string version;
    std::string encoding;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"1.1", "gzip", "HTTP/1.1 400"},
      {"1.1", "chunked, gzip", "HTTP/1.1 400"},
      {"1.1", "chunked, chunked", "HTTP/1.1 400"},
      {"1.1", "identity", "HTTP/1.1 400"},
      {"1.1", "gzip, chunked", "HTTP/1.1 501"},
      {"1.0", "chunked", "HTTP/1.1 400"},
  };
  const std::string before = File();
  const std::string tag = server_->Api("GET", "/api/songs/1").Header("etag");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    // What the client sends as the body is a whole DELETE of its own.
    const std::string hidden =
        "DELETE /api/songs/1 HTTP/1.1\r\n" + Host() + Auth() + "If-Match: " + tag + "\r\n\r\n";
    const RawReply reply =
        SendRaw(server_->Port(), "POST /api/songs HTTP/" + c.version + "\r\n" + Host() + Auth() +
                                     "Content-Type: application/json\r\n"
                                     "Transfer-Encoding: " +
                                     c.encoding + "\r\n\r\n" + hidden);
    EXPECT_EQ(Status(reply.bytes), c.status) << reply.bytes;
    EXPECT_TRUE(reply.closed);
    // One answer only: the hidden DELETE was never read as a request.
    EXPECT_EQ(reply.bytes.find("HTTP/1.1", 1), std::string::npos) << reply.bytes;
  }
  EXPECT_TRUE(File() == before) << "SONGS.DAT changed";
}

TEST_F(HostileClientTest, TrailerFieldsAreNotTakenForHeaderFields) {
  const std::string before = File();
  const std::string tag = server_->Api("GET", "/api/songs/3").Header("etag");
  auto moveWithTrailer = [&](const std::string& headers, const std::string& trailer) {
    const std::string body = "{\"to\":1}";
    return SendRaw(server_->Port(),
                   "POST /api/songs/3/move HTTP/1.1\r\n" + Host() + headers +
                       "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                       "Connection: close\r\n\r\n" +
                       std::to_string(body.size()) + "\r\n" + body + "\r\n0\r\n" + trailer +
                       "\r\n");
  };
  EXPECT_EQ(Status(moveWithTrailer(Auth(), "If-Match: " + tag + "\r\n").bytes), "HTTP/1.1 428");
  EXPECT_EQ(Status(moveWithTrailer("If-Match: " + tag + "\r\n", Auth()).bytes), "HTTP/1.1 401");
  EXPECT_TRUE(File() == before) << "SONGS.DAT changed";
  // Sent in the header, the same move is made.
  EXPECT_EQ(Status(moveWithTrailer(Auth() + "If-Match: " + tag + "\r\n", "X-After: 1\r\n").bytes),
            "HTTP/1.1 200");
}

TEST_F(HostileClientTest, DuplicateHostOrOriginIs400) {
  for (const std::string& extra : std::vector<std::string>{Host(), "Host: rebind.example\r\n",
                                                           "Origin: http://evil.example\r\n"}) {
    SCOPED_TRACE(extra);
    const RawReply reply = SendRaw(
        server_->Port(), "POST /api/songs HTTP/1.1\r\n" + Host() + Auth() +
                             "Origin: http://127.0.0.1:" + std::to_string(server_->Port()) +
                             "\r\n" + extra + "Content-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(Status(reply.bytes), "HTTP/1.1 400") << reply.bytes;
  }
}

// The directory lock held as quavedit or another quavsongs holds it.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& dir)
      : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0) throw std::runtime_error("cannot lock");
  }
  ~HeldLock() { Release(); }
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST_F(HostileClientTest, AnotherProgramsLockHoldsNoNetworkThreadAndEndsIn503) {
  HeldLock lock(dir_.Path());
  std::vector<std::future<Reply>> waiting;
  for (int i = 0; i < 6; ++i) {
    waiting.push_back(
        std::async(std::launch::async, [this] { return server_->Api("GET", "/api/songs"); }));
  }
  std::this_thread::sleep_for(300ms);
  // While they wait, the page and a refusal are answered.
  const RawReply page =
      SendRaw(server_->Port(), "GET / HTTP/1.1\r\n" + Host() + "Connection: close\r\n\r\n", 2s);
  EXPECT_EQ(Status(page.bytes), "HTTP/1.1 200");
  const RawReply refused = SendRaw(
      server_->Port(), "GET /api/songs HTTP/1.1\r\n" + Host() + "Connection: close\r\n\r\n", 2s);
  EXPECT_EQ(Status(refused.bytes), "HTTP/1.1 401");
  for (auto& reply : waiting) {
    EXPECT_EQ(reply.wait_for(0s), std::future_status::timeout) << "answered while locked";
  }
  for (auto& future : waiting) {
    const Reply reply = future.get();
    EXPECT_EQ(reply.status, 503) << reply.body;
    EXPECT_EQ(reply.Header("retry-after"), "2");
  }
  lock.Release();
  EXPECT_EQ(server_->Api("GET", "/api/songs").status, 200);
}

TEST_F(HostileClientTest, SigtermDoesNotWaitForAnotherProgramsLock) {
  HeldLock lock(dir_.Path());
  std::future<RawReply> waiting = std::async(std::launch::async, [this] {
    return SendRaw(server_->Port(), "GET /api/songs HTTP/1.1\r\n" + Host() + Auth() + "\r\n", 10s);
  });
  std::this_thread::sleep_for(300ms);
  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->Wait(), 0);
  // It ended before its wait for the lock did: no 503 came, only the close.
  const RawReply reply = waiting.get();
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(reply.bytes, "");
}

// Whether this test and the server it starts are built with AddressSanitizer,
// which the limits of the memory and descriptor tests cannot hold.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBuiltWithAddressSanitizer = true;
#else
constexpr bool kBuiltWithAddressSanitizer = false;
#endif

TEST(ServeDescriptorsTest, OutOfFileDescriptorsTheAcceptLoopWaitsInsteadOfSpinning) {
  if (kBuiltWithAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and descriptors of its "
                    "own, so a server under these limits cannot start; the Release pass runs it";
  }
  TempDir dir;
  WriteGeneratedSongFile(dir / "SONGS.DAT", 5, 4242, 5);
  ServedEditor server(dir.Path(), {}, ServeLimits{.openFiles = 32, .addressSpace = {}});
  std::vector<int> idle;
  for (int i = 0; i < 100; ++i) idle.push_back(Connect(server.Port()));
  std::this_thread::sleep_for(200ms);
  const double before = server.CpuSeconds();
  std::this_thread::sleep_for(1s);
  const double used = server.CpuSeconds() - before;
  std::printf("out of descriptors: %.2f s of processor time in one idle second\n", used);
  EXPECT_LT(used, 0.25) << "seconds of processor time in one idle second";
  for (const int fd : idle) ::close(fd);
  // Once the descriptors are free again it serves.
  int status = 0;
  for (const auto deadline = Clock::now() + 10s; Clock::now() < deadline && status != 200;) {
    const RawReply reply =
        SendRaw(server.Port(),
                "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                    "\r\nConnection: close\r\n\r\n",
                1s);
    status = reply.bytes.rfind("HTTP/1.1 200", 0) == 0 ? 200 : 0;
  }
  EXPECT_EQ(status, 200);
}

TEST(ServeMemoryTest, AnExceptionOtherThanARunTimeErrorIsThatRequestsAnswer) {
  if (kBuiltWithAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and descriptors of its "
                    "own, so a server under these limits cannot start; the Release pass runs it";
  }
  TempDir dir;
  // A damaged SONGS.DAT of 1 GiB (sparse: no disk is used) under an address
  // space of 512 MiB: reading it runs out of memory.
  WriteGeneratedSongFile(dir / "SONGS.DAT", 5, 4242, 5);
  std::filesystem::resize_file(dir / "SONGS.DAT", 1024 * kMiB);
  ServedEditor server(dir.Path(), {}, ServeLimits{.openFiles = {}, .addressSpace = 512 * kMiB});
  for (int i = 0; i < 3; ++i) {
    const Reply reply = server.Api("GET", "/api/songs");
    EXPECT_EQ(reply.status, 503) << reply.body;
    EXPECT_TRUE(reply.Has("retry-after"));
  }
  EXPECT_EQ(SendRequest(server.Port(), "GET", "/").status, 200);
  EXPECT_EQ(server.Wait(100ms), -1) << "the server ended";
}

TEST(ServeMemoryTest, ASearchOfAHugeDamagedFileReservesNoRoomForSongsItDoesNotList) {
  if (kBuiltWithAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and descriptors of its "
                    "own, so a server under these limits cannot start; the Release pass runs it";
  }
  TempDir dir;
  // 200 MiB of records (half a million, all zeros past the first songs)
  // under an address space of 512 MiB: the file fits, room for the JSON of
  // every record would not.
  WriteGeneratedSongFile(dir / "SONGS.DAT", 5, 4242, 5);
  std::filesystem::resize_file(dir / "SONGS.DAT", 200 * kMiB);
  ServedEditor server(dir.Path(), {}, ServeLimits{.openFiles = {}, .addressSpace = 512 * kMiB});
  const Reply reply = server.Api("GET", "/api/songs?q=nothing%20has%20this");
  EXPECT_EQ(reply.status, 200) << reply.body;
  EXPECT_NE(reply.body.find("\"songs\":[]"), std::string::npos) << reply.body.substr(0, 200);
}

TEST(ServeMemoryTest, SlowReadersOfTheWholeListHoldBoundedMemory) {
  TempDir dir;
  WriteGeneratedSongFile(dir / "SONGS.DAT", 32767, 4242, 5);
  ServedEditor server(dir.Path());
  const std::string request =
      "GET /api/songs HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
      "\r\nAuthorization: Bearer " + server.Token() + "\r\n\r\n";
  // 40 readers ask for the list of a full file (about 20 MB each) and read
  // only its status line.
  std::vector<int> readers;
  int busy = 0;
  int answered = 0;
  for (int i = 0; i < 40; ++i) {
    const int fd = Connect(server.Port());
    readers.push_back(fd);
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  }
  for (const int fd : readers) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 30'000) <= 0) continue;
    char status[13] = {};
    if (::recv(fd, status, 12, MSG_WAITALL) != 12) continue;
    ++answered;
    if (std::string(status) == "HTTP/1.1 503") ++busy;
  }
  EXPECT_EQ(answered, 40);
  EXPECT_GT(busy, 0) << "every answer was held";
  std::printf("slow readers: %d of 40 told 503, peak %ld KiB\n", busy, server.PeakRssKib());
  // AddressSanitizer's shadow memory and its quarantine of freed blocks add
  // hundreds of megabytes to a server that moves 20 MB answers; the bound is
  // judged where the server is built as users run it, the refusals in both.
  if (!kBuiltWithAddressSanitizer) {
    EXPECT_LT(server.PeakRssKib(), 330 * 1024) << "KiB at the peak";
  }
  for (const int fd : readers) ::close(fd);
  EXPECT_EQ(server.Api("GET", "/api/levels").status, 200);
}

}  // namespace
}  // namespace quav::test
