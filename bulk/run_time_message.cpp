#include "bulk/run_time_message.h"

#include "bulk/bulk_failure.h"

namespace quav {
namespace {

// The operating system's own wording (strerror's) for the reason each code
// stands for, as every other command-line tool reports it; the DOS code is
// quavedit's contract with its users, not quavsongs's.
const char* CodeText(int code) {
  switch (code) {
    case 2:
      return "No such file or directory";
    case 3:
      return "Not a directory";
    case 4:
      return "Too many open files";
    case 5:
      return "Permission denied";
    case 6:
      return "Bad file descriptor";
    case 8:
      return "Cannot allocate memory";
    case 17:
      return "Invalid cross-device link";
    case 80:
      return "File exists";
    case kReadPastEnd:
      return "read past the end of the file";
    case kWriteFault:
      return "write failed (disk full or I/O error)";
    default:
      return "failed";
  }
}

}  // namespace

std::string RunTimeErrorLine(const RunTimeError& error) {
  return std::string(kProgramPrefix) + error.location + ": " + CodeText(error.code);
}

}  // namespace quav
