#include "bulk/run_time_message.h"

#include "bulk/bulk_failure.h"

namespace quav {
namespace {

const char* CodeText(int code) {
  switch (code) {
    case 2:
      return "no such file";
    case 3:
      return "path not found";
    case 4:
      return "too many open files";
    case 5:
      return "access denied";
    case 6:
      return "invalid handle";
    case 8:
      return "not enough memory";
    case 17:
      return "not on the same device";
    case 80:
      return "file exists";
    case kReadPastEnd:
      return "read failed";
    case kWriteFault:
      return "write failed (disk full or I/O error)";
    default:
      return "failed";
  }
}

}  // namespace

std::string RunTimeErrorLine(const RunTimeError& error) {
  return std::string(kProgramPrefix) + error.location + ": " + CodeText(error.code) + " (error " +
         std::to_string(error.code) + ")";
}

}  // namespace quav
