#pragma once
// The real `quavsongs serve --port 0` running in a directory, in a fixed
// environment (PATH, HOME, LC_ALL), with the port and token taken from the
// address it prints; and a small HTTP client for talking to it.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::test {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Reply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The header's value, or "" when it was not sent.
  std::string Header(const std::string& lowerName) const;
  bool Has(const std::string& lowerName) const { return headers.count(lowerName) != 0; }
};

// One request on a fresh connection to 127.0.0.1:port. Host is
// 127.0.0.1:PORT unless `headers` names one.
Reply SendRequest(std::uint16_t port, const std::string& method, const std::string& target,
                  const Headers& headers = {}, const std::string& body = {});

// One connection kept open for request after request, as a browser keeps it.
class KeepAliveClient {
 public:
  explicit KeepAliveClient(std::uint16_t port);
  ~KeepAliveClient();
  KeepAliveClient(const KeepAliveClient&) = delete;
  KeepAliveClient& operator=(const KeepAliveClient&) = delete;
  // Throws when the connection fails or the server closes it.
  Reply Send(const std::string& method, const std::string& target, const Headers& headers = {},
             const std::string& body = {});

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  std::uint16_t port_;
};

// Raw bytes to 127.0.0.1:port; what comes back until the server closes or
// `timeout` passes (then `closed` is false).
struct RawReply {
  std::string bytes;
  bool closed = false;
};
RawReply SendRaw(std::uint16_t port, const std::string& bytes,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Resource limits the server is started under (setrlimit in the child).
struct ServeLimits {
  std::optional<unsigned long> openFiles;     // RLIMIT_NOFILE
  std::optional<unsigned long> addressSpace;  // RLIMIT_AS, bytes
};

class ServedEditor {
 public:
  ServedEditor(const std::filesystem::path& dir, std::vector<std::string> extraArgs = {},
               ServeLimits limits = {});
  ~ServedEditor();  // SIGKILL if it still runs
  ServedEditor(const ServedEditor&) = delete;
  ServedEditor& operator=(const ServedEditor&) = delete;

  std::uint16_t Port() const { return port_; }
  const std::string& Token() const { return token_; }
  const std::string& Address() const { return address_; }
  pid_t Pid() const { return pid_; }

  // A request with the bearer token (and `headers`).
  Reply Api(const std::string& method, const std::string& target, const Headers& headers = {},
            const std::string& body = {}) const;
  // A write with its JSON body and If-Match tag (none: no If-Match).
  Reply Json(const std::string& method, const std::string& target, const std::string& body,
             const std::optional<std::string>& ifMatch = std::nullopt) const;

  // From /proc: the most memory the server has held at once (VmHWM), and the
  // processor time it has used (user and system).
  long PeakRssKib() const;
  double CpuSeconds() const;

  void Signal(int signal) const;
  // The exit status, 128 + signal, or -1 when it has not ended in time.
  int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // What it wrote on standard error.
  std::string Errors();

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool exited_ = false;
  std::uint16_t port_ = 0;
  std::string token_;
  std::string address_;
};

}  // namespace quav::test
