#pragma once
// The web editor's access token: 32 random bytes as 64 hex digits, new every
// start. Whoever holds it may read and change the songs.

#include <string>
#include <string_view>

namespace quav {

inline constexpr std::size_t kAccessTokenBytes = 32;

std::string NewAccessToken();

// Whether an Authorization header value is "Bearer TOKEN" for this token (the
// scheme in any case), the token compared in time that does not depend on
// where they differ.
bool BearerMatches(std::string_view authorization, std::string_view token);

}  // namespace quav
