#pragma once
// The program's one way to stop on a failed file or device operation. Platform
// code raises it where the failure happens; the shell catches it once, restores
// the terminal, writes "Runtime error N at LOCATION." and exits with status N.

#include <string>
#include <utility>

#include "platform/errors/errno_values.h"

namespace quav {

// DOS codes the run-time error stop reports besides the operating system's own.
// DOS's own code for a file that another program holds and shares with none.
inline constexpr int kSharingViolation = 32;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kWriteFault = 101;
inline constexpr int kDeviceErrorBase = 150;                     // 150 + device error number
inline constexpr int kDeviceWriteFault = kDeviceErrorBase + 10;  // printer could not be written

struct RunTimeError {
  int code;
  std::string location;  // operation and file, e.g. "PrintSongList, Songs.dat"
  // The errno of the failed call behind `code`, 0 when the program found the
  // fault itself (a file that ends early, a write that made no progress).
  // quavedit shows only the code; quavsongs and the web editor say its words.
  int systemError = 0;
};

[[noreturn]] inline void RaiseRunTimeError(int code, std::string location, int systemError = 0) {
  throw RunTimeError{code, std::move(location), systemError};
}

// Input ran out (a script or pipe ended). Not an error of the file: the shell
// ends with 0 at the menu and 1 inside an operation.
struct EndOfInput {};

}  // namespace quav
