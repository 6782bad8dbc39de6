#pragma once
// A subcommand that cannot go on for a reason that is not a failed system
// call (a 0-byte SONGS.DAT, a configuration file without a mark): one line,
// exit status 1. The subcommand's caller writes "quavsongs: " + what.

#include <string>

namespace quav {

struct BulkFailure {
  std::string what;
};

inline constexpr const char* kProgramPrefix = "quavsongs: ";

}  // namespace quav
