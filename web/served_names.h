#pragma once
// The names the server answers to. Any web page the user opens can make the
// browser send requests to a loopback port, and a DNS name can be pointed at
// 127.0.0.1 after a page from it was loaded; so a request must name this
// server in its Host header, and a write that says where it comes from
// (Origin) must come from this server's own page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quav {

class ServedNames {
 public:
  // 127.0.0.1, localhost and [::1] at `port`, and the bound address when it is
  // another.
  ServedNames(const std::string& bindAddress, std::uint16_t port);

  bool HostAllowed(std::string_view host) const;
  // An Origin header value: "http://" and an allowed host.
  bool OriginAllowed(std::string_view origin) const;
  // The address to print: http://HOST:PORT/ for the bound address.
  const std::string& BaseUrl() const { return baseUrl_; }

 private:
  std::vector<std::string> hosts_;
  std::string baseUrl_;
};

}  // namespace quav
