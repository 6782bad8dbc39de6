#pragma once
// Start-up: the configuration argument, the configuration file and what it
// holds for the run.
//
// The file is plain text, one setting a line:
//   HeaderMark = 12345      the mark a new data file's header carries
//   Printer = /dev/usb/lp0  optional: where "P" sends the song list
// Keys are case-insensitive, blanks around "=" are allowed, and the mark is
// written as TextToInteger reads it (decimal, or "$" and hex digits). Blank
// lines and lines starting with ";" or "#" are comments. A file whose first
// meaningful line is only an integer gives the mark too. Other lines belong to
// the rest of the installation and are skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"

namespace quav {

struct Configuration {
  std::int32_t headerMark = 0;
  std::string printerPath;
};

// The configuration argument from the command line words: the first word of
// the command tail, cut to 70 characters and upper-cased (a to z only).
// Empty when there is none.
std::string ConfigurationArgument(int argc, const char* const* argv);

// The settings in the file's lines, or a message naming the problem.
struct ParsedConfiguration {
  std::optional<Configuration> configuration;
  std::string problem;
};
ParsedConfiguration ParseConfiguration(const std::vector<std::string>& lines);

// Finds and reads the configuration file named on the command line. Ends the
// program (ProgramExit) after the usage text, after "not found", and with
// status 1 when the file holds no valid HeaderMark.
Configuration ReadConfiguration(Console& console, FileSystem& files, int argc,
                                const char* const* argv);

}  // namespace quav
