/*
 * Picks the import limit for the path /api/import, compared undecoded and without its query, and
 * the song limit otherwise.
 */
#include "web/request_limits.h"

#include "web/request_target.h"

namespace quav {

std::uint64_t BodyLimitFor(std::string_view target) {
  constexpr std::string_view kImport = "/api/import";
  const std::string origin = TargetFormsOf(target).originForm;
  const std::string_view path = std::string_view(origin).substr(0, origin.find('?'));
  return path == kImport ? kImportBodyLimit : kSongBodyLimit;
}

}  // namespace quav
