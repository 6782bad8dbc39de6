#pragma once
// Text files: the configuration file is read whole as lines.

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_system.h"

namespace quav {

// Reads the file `name` (resolved ignoring case) as lines without their line
// ends (LF or CR LF). Failures raise the run-time error stop at `location`.
std::vector<std::string> ReadTextLines(FileSystem& files, std::string_view name,
                                       const std::string& location);

}  // namespace quav
