#pragma once
// quavsongs's commands and the store's song-level changes run in-process on a
// given file system, as the crash tests drive them: an import's input is
// "new.csv" in the current directory and what they print is kept out of the
// way. Each returns the exit status; a
// failed file call raises RunTimeError as in the program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace quav::test {

int ImportNewCsv(FileSystem& files, std::int32_t mark, bool replace = false);
int RepairSongFile(FileSystem& files, std::optional<std::int32_t> mark = std::nullopt);
// Any quavsongs command line (without the program's name), parsed and run as
// the program runs it; no standard input.
int QuavsongsInProcess(FileSystem& files, const std::vector<std::string>& args);
// The same with what it printed; a run-time error ends it as the program's
// main ends it, with its one line on standard error and status 1.
struct InProcessRun {
  int status = -1;
  std::string out;
  std::string err;
};
InProcessRun QuavsongsInProcessSaying(FileSystem& files, const std::vector<std::string>& args);
// A song titled "Inserted" put at `number` by the store's insert: 0 when it
// was done.
int InsertSong(FileSystem& files, std::int32_t number);

}  // namespace quav::test
