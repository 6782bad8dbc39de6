/*
 * Picks the body limit by the target's undecoded path, ignoring whatever follows the question
 * mark.
 */
#include "web/request_limits.h"

namespace quav {

std::uint64_t BodyLimitFor(std::string_view target) {
  constexpr std::string_view kImport = "/api/import";
  const std::string_view path = target.substr(0, target.find('?'));
  return path == kImport ? kImportBodyLimit : kSongBodyLimit;
}

}  // namespace quav
