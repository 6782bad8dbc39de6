#include "web/access_token.h"

#include <sys/random.h>

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/text/ascii_text.h"

namespace quav {

std::string NewAccessToken() {
  std::array<std::uint8_t, kAccessTokenBytes> bytes{};
  // getentropy gives at most 256 bytes a call and is on Linux and macOS alike.
  if (getentropy(bytes.data(), bytes.size()) != 0) {
    throw std::runtime_error("no random bytes for the access token");
  }
  std::string token;
  for (const std::uint8_t byte : bytes) AppendHexByte(token, byte);
  return token;
}

bool BearerMatches(std::string_view authorization, std::string_view token) {
  // The scheme is case-insensitive (RFC 9110 11.1), then one or more blanks.
  constexpr std::string_view kScheme = "bearer";
  if (authorization.size() <= kScheme.size() || token.empty()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    const char c = authorization[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kScheme[i]) return false;
  }
  std::string_view given = authorization.substr(kScheme.size());
  if (given.front() != ' ') return false;
  while (!given.empty() && given.front() == ' ') given.remove_prefix(1);
  // Compared in time that does not depend on where they differ.
  if (given.size() != token.size()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned>(given[i] ^ token[i]);
  }
  return difference == 0;
}

}  // namespace quav
