/*
 * Builds a list of host:port texts once and compares headers with it byte for byte, port included;
 * no name is looked up. Bound to ::1 at 8080, the address becomes [::1]:8080, which is listed
 * already and not added again.
 */
#include "web/served_names.h"

#include <algorithm>

namespace quav {
namespace {

// An IPv6 literal goes in brackets in a Host header and a URL.
std::string HostPart(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

}  // namespace

ServedNames::ServedNames(const std::string& bindAddress, std::uint16_t port) {
  std::string suffix(1, ':');
  suffix += std::to_string(port);
  for (const std::string_view loopback : {"127.0.0.1", "localhost", "[::1]"}) {
    std::string host(loopback);
    host += suffix;
    hosts_.push_back(std::move(host));
  }
  const std::string bound = HostPart(bindAddress) + suffix;
  if (std::find(hosts_.begin(), hosts_.end(), bound) == hosts_.end()) hosts_.push_back(bound);
  baseUrl_ = "http://" + bound + "/";
}

bool ServedNames::HostAllowed(std::string_view host) const {
  return std::find(hosts_.begin(), hosts_.end(), host) != hosts_.end();
}

// A value shorter than the scheme, such as null, simply fails to match, and https is refused too.
bool ServedNames::OriginAllowed(std::string_view origin) const {
  constexpr std::string_view kScheme = "http://";
  return origin.substr(0, kScheme.size()) == kScheme && HostAllowed(origin.substr(kScheme.size()));
}

}  // namespace quav
