#pragma once
// Ends the program with a status from deep inside the shell (the early exits
// of start-up), unwinding so the terminal is restored on the way out. A
// message, when there is one, goes to standard error after that.

#include <string>

namespace quav {

struct ProgramExit {
  int status;
  std::string message;
};

}  // namespace quav
