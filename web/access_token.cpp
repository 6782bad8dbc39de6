#include "web/access_token.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "platform/files/system_services.h"
#include "platform/text/ascii_text.h"

namespace quav {

std::string NewAccessToken() {
  std::array<std::uint8_t, kAccessTokenBytes> bytes{};
  if (!FillRandomBytes(bytes.data(), bytes.size())) {
    throw std::runtime_error("no random bytes for the access token");
  }
  std::string token;
  for (const std::uint8_t byte : bytes) AppendHexByte(token, byte);
  return token;
}

bool BearerMatches(std::string_view authorization, std::string_view token) {
  constexpr std::string_view kScheme = "Bearer ";
  if (authorization.size() != kScheme.size() + token.size() || token.empty()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    difference |= static_cast<unsigned>(authorization[i] ^ kScheme[i]);
  }
  const std::string_view given = authorization.substr(kScheme.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    difference |= static_cast<unsigned>(given[i] ^ token[i]);
  }
  return difference == 0;
}

}  // namespace quav
