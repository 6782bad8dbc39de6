#include "quavedit/configuration.h"

#include "platform/errors/run_time_error.h"
#include "platform/files/directory_search.h"
#include "platform/files/text_file.h"
#include "platform/text/ascii_text.h"
#include "platform/text/message_text.h"
#include "quavedit/program_exit.h"

namespace quav {

namespace {

constexpr std::size_t kArgumentCapacity = 70;

[[noreturn]] void EndAfterKey(Console& console) {
  try {
    console.WaitForAnyKey();
  } catch (const EndOfInput&) {
    // No key will come; ending now is what the key would have done.
  }
  throw ProgramExit{0, {}};
}

void ShowUsage(Console& console) {
  console.ClearScreen();
  console.WriteLine("         Quavrel Song Data File Utility");
  console.WriteLine();
  console.WriteLine("Usage: QUAVEDIT [CFGNAME]");
  console.WriteLine("where [CFGNAME] is the name.ext of the config file");
  console.WriteLine();
  console.WriteLine();
  console.WriteLine("                 <Press a key>");
}

}  // namespace

std::string ConfigurationArgument(int argc, const char* const* argv) {
  // The words of the command tail are separated by blanks and control
  // characters, so a quoted argument with a blank in it gives its first word.
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += argv[i];
    tail += ' ';
  }
  std::size_t start = 0;
  while (start < tail.size() && IsBlankOrControl(tail[start])) ++start;
  std::size_t end = start;
  while (end < tail.size() && !IsBlankOrControl(tail[end])) ++end;
  return UpperAsciiText(tail.substr(start, std::min(end - start, kArgumentCapacity)));
}

Configuration ReadConfiguration(Console& console, FileSystem& files, int argc,
                                const char* const* argv) {
  const std::string argument = ConfigurationArgument(argc, argv);
  if (argument.empty()) {
    ShowUsage(console);
    EndAfterKey(console);
  }
  // The name comes from the command line, cut to its capacity: shown whole,
  // made safe.
  const std::string shownName = EscapedForMessage(argument);
  auto found = FindFirstEntry(files, argument, kAnyEntryKind);
  if (!found || *found != argument) {
    console.WriteLine("Config file " + shownName + " not found. Program Terminated.");
    console.WriteLine("         Press a key to continue");
    EndAfterKey(console);
  }
  ParsedConfiguration parsed =
      ParseConfiguration(ReadTextLines(files, argument, "ReadConfiguration, " + shownName));
  if (!parsed.configuration) {
    // The game rejects a data file with the wrong mark, so guessing one would
    // only create files it cannot read.
    throw ProgramExit{1, "Config file " + shownName + ": " + parsed.problem + "."};
  }
  return *parsed.configuration;
}

}  // namespace quav
