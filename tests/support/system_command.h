#pragma once
// Runs a system tool (dpkg-deb, lpstat, pdfinfo ...) to the end and collects
// what it wrote, for tests that check the program against real system tools.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quav::test {

// The PATH the tools are looked up on and run with, whatever the test's own.
inline constexpr const char* kSystemPath =
    "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

struct CommandResult {
  int status = -1;  // exit status, 128 + signal, or -1 when it could not run or timed out
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv[0] (a path, or a name looked up on kSystemPath) with the environment of the test,
// PATH set to kSystemPath and `env` on top; standard input is /dev/null. A
// tool still running after `timeout` is killed.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& env = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The full path of `name` on kSystemPath (or `name` itself when it is a path), if it
// is there and executable.
std::optional<std::string> FindTool(const std::string& name);

}  // namespace quav::test
