#pragma once
// The configuration file, as both programs read it.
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
#include <vector>

namespace quav {

struct Configuration {
  std::int32_t headerMark = 0;
  std::string printerPath;
};

// The settings in the file's lines, or a message naming the problem.
struct ParsedConfiguration {
  std::optional<Configuration> configuration;
  std::string problem;
};
ParsedConfiguration ParseConfiguration(const std::vector<std::string>& lines);

}  // namespace quav
