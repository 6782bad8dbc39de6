#pragma once
// A small GNU-style argument parser: long options as --name=value or
// --name value, any unambiguous prefix of a long name, short options as
// -o FILE or -oFILE, "--" ending the options and "-" an operand (standard
// input). Options and operands may be mixed unless the caller asks to stop
// at the first operand (the subcommand, as git does).

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav {

struct OptionDefinition {
  std::string_view longName;  // without the dashes; empty: a short option only
  char shortName = 0;         // 0: no short form
  bool takesValue = false;
};

struct GivenOption {
  std::string_view longName;  // the option's full name, whatever prefix was typed
  char shortName = 0;
  std::string value;
};

struct ParsedArguments {
  std::vector<GivenOption> options;
  std::vector<std::string> operands;
};

// A command line that does not follow the rules: what `what` says goes after
// "quavsongs: " in the one-line complaint, and the line after it points to
// the --help of `command` (empty: the program's own).
struct UsageError {
  explicit UsageError(std::string complaint, std::string typedOption = {})
      : what(std::move(complaint)), unknownOption(std::move(typedOption)) {}
  std::string what;
  std::string command;
  std::string unknownOption;  // the option as typed, when it is one no definition has
};

// Parses `args` (without the program name) against `definitions`. With
// `stopAtFirstOperand` the first operand and everything after it are
// operands. Raises UsageError; a misspelt long option is told the nearest
// name `definitions` has.
ParsedArguments ParseArguments(std::span<const std::string> args,
                               std::span<const OptionDefinition> definitions,
                               bool stopAtFirstOperand);

}  // namespace quav
