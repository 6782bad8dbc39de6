#pragma once
// The one way the tests start a program: fork, the child's descriptors,
// directory and environment set, exec. What the launchers differ in (a pipe,
// a pseudo-terminal, a file for the output, a process group) is data here.
// Everything the child needs is made before the fork, so between fork and
// exec it only makes system calls, as a threaded test process must.
//
// The quavsongs a test starts (QUAVSONGS_BINARY, this build's) can be another
// build of it, named by the run: QUAV_QUAVSONGS, the program to run in its
// place, and QUAV_QUAVSONGS_WRAPPER, the words it is started through (words
// split at spaces, the first a full path), as
//   QUAV_QUAVSONGS=build/windows/quavsongs.exe
//   QUAV_QUAVSONGS_WRAPPER="/usr/bin/env WINEPREFIX=... /usr/bin/wine"
// so the same suites run the Windows build under Wine. The wrapper's words
// come before the test's environment is taken, so they can set what the
// wrapper needs in an environment the test keeps bare.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quav::test {

struct Launch {
  std::string program;            // the path run
  std::string name;               // argv[0]; empty: `program`
  std::vector<std::string> args;  // the words after argv[0]
  // The whole environment, "NAME=value" each; none: the test's own, with
  // `setEnv` set over it.
  std::optional<std::vector<std::string>> environment;
  std::vector<std::pair<std::string, std::string>> setEnv;
  std::filesystem::path directory;  // empty: the test's own
  // What descriptors 0, 1 and 2 of the child become; -1 leaves the test's.
  int input = -1;
  int output = -1;
  int errors = -1;
  // More set-up in the child after the descriptors and before the directory
  // (a controlling terminal, a process group, a limit): system calls only.
  // Returns 0 to go on, or the status the child is to exit with.
  std::function<int()> inChild;
};

// What execve is given for `launch`: the path run and argv.
struct ExecCommand {
  std::string path;
  std::vector<std::string> argv;
};
ExecCommand ExecCommandOf(const Launch& launch);

// Starts the program; the child's pid. Throws when fork fails. The child
// exits 125 when its descriptors, 126 when its directory, 127 when the exec
// cannot be set up; SIGPIPE is as a shell leaves it, the default.
pid_t LaunchProcess(const Launch& launch);

// A waitpid status as a shell shows it: the exit status, or 128 + the signal.
int ExitCodeOf(int status);
// Waits for `pid` to end, a signal's interruption retried; its ExitCodeOf, or
// -1 when there is no such child.
int WaitForExit(pid_t pid);

}  // namespace quav::test
