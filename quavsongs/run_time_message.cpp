#include "quavsongs/run_time_message.h"

#include "quavsongs/bulk_failure.h"
#include "songfile/song_file.h"

namespace quav {
namespace {

// What failed, in the operating system's own wording (strerror's) where the
// code stands for one reason, as other command-line tools say it; a code that
// stands for several (3: not a directory, a name too long, too many links;
// 5: permission, a directory, a read-only file system) keeps its DOS sense.
// The code itself is quavedit's contract with its users, not quavsongs's.
const char* CodeText(int code) {
  switch (code) {
    case 2:
      return "No such file or directory";
    case 3:
      return "path not found";
    case 4:
      return "Too many open files";
    case 5:
      return "access denied";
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
  // Only the replace of the song file waits for another program and gives up
  // (Windows, where the game or DOSBox may hold it): what to do is the news.
  if (error.code == kSharingViolation) {
    return std::string(kProgramPrefix) + std::string(kSongFileName) +
           " is open in another program; close it and try again";
  }
  return std::string(kProgramPrefix) + error.location + ": " + CodeText(error.code);
}

}  // namespace quav
