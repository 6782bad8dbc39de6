// The HTTP server's own limits, on a real loopback socket with an in-process
// server whose timeouts are short enough to wait for: a client that trickles
// its request is cut off while others are served, connections over the cap
// are told so, and a stop lets the request being handled finish.

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "tests/web/served_editor.h"
#include "web/http_server.h"

namespace quav::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The tests' waits are built around these values: 400 ms is well below their 2 and 3 second
// bounds, and the cap of 4 is the number of clients the 503 test holds open.
ServerLimits ShortLimits() {
  ServerLimits limits;
  limits.headerTimeout = 400ms;
  limits.bodyTimeout = 400ms;
  limits.writeTimeout = 400ms;
  limits.maxConnections = 4;
  limits.threads = 2;
  return limits;
}

RequestHandlers AnswerOnly(RequestHandler answer) {
  RequestHandlers handlers;
  handlers.answer = std::move(answer);
  return handlers;
}

HttpResponse Hello(const HttpRequest& request) {
  HttpResponse response = JsonResponse(http::status::ok, "{\"hello\":true}");
  // Follows the request, so a KeepAliveClient can send again on its connection while SendRequest's
  // is closed after one answer.
  response.keep_alive(request.keep_alive());
  response.prepare_payload();
  return response;
}

// Runs the server on its own thread for the length of one test. Port 0 lets the system choose a
// free port, which tests read from server_.Port().
class ServerLimitsTest : public ::testing::Test {
 protected:
  explicit ServerLimitsTest(RequestHandler handler = Hello)
      : server_("127.0.0.1", 0, ShortLimits(), false) {
    // Started in the body, when server_ is already constructed. The handler is captured by value
    // because the parameter is gone while the thread still runs.
    runner_ = std::thread([this, handler] { server_.Run(AnswerOnly(handler)); });
  }
  // Stop has to come before join: the thread ends when Run returns, and destroying a thread that
  // is still joinable would terminate the program.
  ~ServerLimitsTest() override {
    server_.Stop();
    runner_.join();
  }

  HttpServer server_;
  std::thread runner_;
};

TEST_F(ServerLimitsTest, ATricklingClientIsCutOffWhileOthersAreServed) {
  std::atomic<bool> cutOff{false};
  std::thread slow([&] {
    // Half a header, and then nothing: it never completes in time.
    const RawReply reply = SendRaw(server_.Port(), "GET / HTTP/1.1\r\nHost: x\r\n", 3s);
    // SendRaw leaves closed false when its own 3 seconds run out, so this proves the server hung
    // up, and did so without an answer.
    cutOff = reply.closed && reply.bytes.empty();
  });
  const auto start = Clock::now();
  // These run while the slow client holds its connection, so they show that it does not block the
  // others.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SendRequest(server_.Port(), "GET", "/").status, 200);
  slow.join();
  EXPECT_TRUE(cutOff);
  EXPECT_LT(Clock::now() - start, 3s);
}

// The header is complete and promises 100 bytes, but 9 arrive, so the wait is for the body and not
// for the header.
TEST_F(ServerLimitsTest, ABodyThatNeverComesIsCutOff) {
  const auto start = Clock::now();
  const RawReply reply = SendRaw(
      server_.Port(), "PUT /x HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nonly part", 3s);
  EXPECT_TRUE(reply.closed);
  EXPECT_EQ(reply.bytes, "");
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST_F(ServerLimitsTest, AnIdleKeptAliveConnectionIsClosed) {
  KeepAliveClient client(server_.Port());
  EXPECT_EQ(client.Send("GET", "/").status, 200);
  // Twice the 400 ms limits, so the idle connection has gone by the second Send, which does not
  // reconnect.
  std::this_thread::sleep_for(800ms);
  EXPECT_THROW(client.Send("GET", "/"), std::exception);
}

TEST_F(ServerLimitsTest, ConnectionsOverTheCapAreAnswered503) {
  std::vector<std::unique_ptr<KeepAliveClient>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<KeepAliveClient>(server_.Port()));
    // An answer to each client shows that the server has accepted it, so all 4 places are taken
    // before the next request.
    EXPECT_EQ(held.back()->Send("GET", "/").status, 200);
  }
  const Reply over = SendRequest(server_.Port(), "GET", "/");
  EXPECT_EQ(over.status, 503);
  EXPECT_EQ(over.Header("x-content-type-options"), "nosniff");
  held.pop_back();
  // The server sees the close when it reads next.
  const auto deadline = Clock::now() + 2s;
  int status = 0;
  // The freed place shows up with some delay, so 503 is accepted until the deadline and one 200
  // ends the loop.
  while (Clock::now() < deadline &&
         (status = SendRequest(server_.Port(), "GET", "/").status) != 200) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status, 200);
}

// Throws what the target names, else answers.
HttpResponse Throwing(const HttpRequest& request) {
  const std::string_view target = AsView(request.target());
  if (target == "/memory") throw std::bad_alloc();
  if (target == "/runtime") throw std::runtime_error("a library failed");
  // An int is not a std::exception, so a handler for that type alone would miss it.
  if (target == "/other") throw 42;
  return Hello(request);
}

class ThrowingHandlerTest : public ServerLimitsTest {
 protected:
  ThrowingHandlerTest() : ServerLimitsTest(Throwing) {}
};

TEST_F(ThrowingHandlerTest, WhatAHandlerThrowsIsThatRequestsAnswerAndTheServerGoesOn) {
  struct Case {
    const char* target;
    int status;
  };
  for (const Case& c : {Case{"/memory", 503}, Case{"/runtime", 500}, Case{"/other", 500}}) {
    const Reply reply = SendRequest(server_.Port(), "GET", c.target);
    EXPECT_EQ(reply.status, c.status) << c.target;
    EXPECT_EQ(reply.Header("x-content-type-options"), "nosniff") << c.target;
    // A plain request after each throw shows that the server still works.
    EXPECT_EQ(SendRequest(server_.Port(), "GET", "/").status, 200) << "after " << c.target;
  }
  // The exception's own text reaches the client for a runtime_error; running out of memory is
  // answered with a Retry-After header instead.
  EXPECT_NE(SendRequest(server_.Port(), "GET", "/runtime").body.find("a library failed"),
            std::string::npos);
  EXPECT_TRUE(SendRequest(server_.Port(), "GET", "/memory").Has("retry-after"));
}

// Set on a server thread and read by the test, hence atomic. It is a global because Slow is a
// plain function with nowhere else to report.
std::atomic<bool> handlerFinished{false};

HttpResponse Slow(const HttpRequest& request) {
  std::this_thread::sleep_for(300ms);
  handlerFinished = true;
  return Hello(request);
}

class StopTest : public ::testing::Test {};

// Builds its own server, since it must call Stop in mid-request. The handler takes 300 ms and Stop
// comes about 100 ms in; once Run has returned, the flag must already be set.
TEST_F(StopTest, StopLetsTheRequestBeingHandledFinish) {
  HttpServer server("127.0.0.1", 0, ShortLimits(), false);
  std::thread runner([&] { server.Run(AnswerOnly(Slow)); });
  std::thread client([&] { SendRaw(server.Port(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 2s); });
  std::this_thread::sleep_for(100ms);
  server.Stop();
  runner.join();
  EXPECT_TRUE(handlerFinished);
  client.join();
}

}  // namespace
}  // namespace quav::test
