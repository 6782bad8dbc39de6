#pragma once
// quavsongs's command line: -C DIR before the subcommand, then the
// subcommand and its options. What it asks for, or the help text to show.

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "quavsongs/subcommands.h"

namespace quav {

struct ShowText {
  std::string text;  // --help or --version: to standard output, status 0
};

struct Command {
  std::vector<std::string> directories;  // -C, in order, each from the one before
  std::variant<ExportOptions, ImportOptions, CheckOptions, ShowOptions, FindOptions, SetOptions,
               AddOptions, MoveOptions, DeleteOptions, ServeOptions, StepOptions, RestoreOptions,
               HistoryOptions, DiffOptions>
      options;
  bool repair = false;  // CheckOptions for repair
};

// Raises UsageError (quavsongs/command_line.h).
std::variant<ShowText, Command> ParseQuavsongsCommand(std::span<const std::string> args);

struct UsageError;
// The line after a usage error's complaint: the --help of the command it
// was about, or the program's.
std::string TryHelpLine(const UsageError& error);

// Runs the subcommand in the current directory; serve is not one of them
// (the program's main hands it to web/). BulkFailure is written to
// `err` as its one line, status 1; RunTimeError passes on to the caller.
int RunCommand(FileSystem& files, const Command& command, ByteSource& standardInput, TextSink& out,
               TextSink& err);

}  // namespace quav
