#pragma once
// What the web editor's handler knows besides the request: the file system,
// the token, the names it answers to, the header mark for a new SONGS.DAT.
// SONGS.DAT is the one in the current directory, read afresh for every
// request.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "web/served_names.h"

namespace quav {

struct EditorContext {
  FileSystem& files;
  std::string token;
  ServedNames names;
  std::optional<std::int32_t> headerMark;
};

}  // namespace quav
