#pragma once
// Start-up: the configuration argument, the configuration file and what it
// holds for the run. The file's format and its parser are in
// configuration/configuration_file.h, shared with quavsongs.

#include <string>

#include "configuration/configuration_file.h"
#include "platform/files/file_system.h"
#include "platform/terminal/console.h"

namespace quav {

// The configuration argument from the command line words: the first word of
// the command tail, cut to 70 characters and upper-cased (a to z only).
// Empty when there is none.
std::string ConfigurationArgument(int argc, const char* const* argv);

// Finds and reads the configuration file named on the command line. Ends the
// program (ProgramExit) after the usage text, after "not found", and with
// status 1 when the file holds no valid HeaderMark.
Configuration ReadConfiguration(Console& console, FileSystem& files, int argc,
                                const char* const* argv);

}  // namespace quav
