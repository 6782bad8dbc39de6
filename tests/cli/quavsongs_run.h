#pragma once
// Runs the real quavsongs in a directory with its standard input, output and
// error on pipes of their own, in a fixed environment (PATH, LC_ALL, HOME),
// and waits for it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"

namespace quav::test {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;
  std::string err;
};

RunResult RunQuavsongs(const std::filesystem::path& dir, std::vector<std::string> args,
                       std::string_view input = {});

// SONGS.DAT's bytes in `dir`.
inline std::string SongFileBytes(const TempDir& dir) { return ReadFileBytes(dir / "SONGS.DAT"); }

// The usage complaint's two lines: the problem, then the --help of the
// command it was about (none: the program's).
inline std::string UsageLines(std::string_view problem, std::string_view command = {}) {
  const std::string help = command.empty() ? "--help" : std::string(command) + " --help";
  return "quavsongs: " + std::string(problem) + "\nTry 'quavsongs " + help +
         "' for more information.\n";
}

}  // namespace quav::test
