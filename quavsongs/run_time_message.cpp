#include "quavsongs/run_time_message.h"

#include "platform/errors/system_error_text.h"
#include "quavsongs/bulk_failure.h"
#include "songfile/song_file.h"

namespace quav {
namespace {

// What failed: the operating system's own words for the errno behind the
// code, as other command-line tools say it ("No space left on device" and
// "Input/output error" are both quavedit's 101). Without one the program
// found the fault itself. The code is quavedit's contract with its users,
// not quavsongs's.
std::string WhatFailed(const RunTimeError& error) {
  if (error.systemError != 0) return SystemErrorText(error.systemError);
  switch (error.code) {
    case kReadPastEnd: return "read past the end of the file";
    case kWriteFault: return "write failed (nothing could be written)";
    default: return "failed";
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
  return std::string(kProgramPrefix) + error.location + ": " + WhatFailed(error);
}

}  // namespace quav
