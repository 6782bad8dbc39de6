#pragma once
// quavsongs's import and repair run in-process on a given file system, as the
// crash tests drive them: the input is "new.csv" in the current directory and
// what they print is kept out of the way. Each returns the exit status; a
// failed file call raises RunTimeError as in the program.

#include <cstdint>
#include <optional>

#include "platform/files/file_system.h"

namespace quav::test {

int ImportNewCsv(FileSystem& files, std::int32_t mark, bool replace = false);
int RepairSongFile(FileSystem& files, std::optional<std::int32_t> mark = std::nullopt);

}  // namespace quav::test
