/*
 * Turns the argument list into either text to show or a Command, and later carries that Command
 * out. Parsing takes two passes: the global options up to the command's name, then what follows it
 * against the options in that command's row of a table. The row's build function fills the
 * Command's options, and the kind of options held there decides which subcommand RunCommand calls.
 * Misuse leaves as a UsageError, which carries the command's name once one is recognised so that
 * the closing hint can point at the right help.
 */
#include "bulk/quavsongs_command.h"

#include <quav_version.h>

#include <string_view>
#include <vector>

#include "bulk/bulk_failure.h"
#include "bulk/command_line.h"
#include "bulk/nearest_name.h"
#include "platform/text/message_text.h"
#include "platform/text/text_to_integer.h"

namespace quav {
namespace {

// The program's help: the commands' lines come from kSubcommands below.
const char kMainHelpTop[] =
    "Usage: quavsongs [-C DIR] COMMAND [OPTION]...\n"
    "Bulk work on SONGS.DAT, the song file of the Quavrel quiz game.\n"
    "\n"
    "Commands:\n";
const char kMainHelpBottom[] =
    "\n"
    "Options:\n"
    "  -C DIR      work in DIR: SONGS.DAT and every FILE are found there\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "'quavsongs help COMMAND' or 'quavsongs COMMAND --help' describes a command.\n"
    "Exit status: 0 success; 1 input rejected, a problem found or a file\n"
    "operation failed; 2 usage error.\n";

// `help` has no row in kSubcommands, so HelpCommand hands this text out itself.
const char kHelpHelp[] =
    "Usage: quavsongs help [COMMAND]\n"
    "Describe COMMAND, or without one the program and its commands.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

// The format names here and in the import help are written by hand; FormatNamed decides what is
// accepted, so change them together.
const char kExportHelp[] =
    "Usage: quavsongs [-C DIR] export [--format csv|jsonl] [-o FILE]\n"
    "Write every song of SONGS.DAT, in file order, to standard output or FILE.\n"
    "\n"
    "  --format FORMAT    csv (a first row naming the columns, CRLF line ends) or\n"
    "                     jsonl (one JSON object a line); without it, jsonl when\n"
    "                     FILE ends in .jsonl or .ndjson, else csv\n"
    "  -o, --output FILE  write to FILE instead of standard output\n"
    "  -h, --help         show this help and exit\n";

const char kImportHelp[] =
    "Usage: quavsongs [-C DIR] import [--replace] [--lossy] [--mark N | --config CFGNAME]\n"
    "                                [--format csv|jsonl] FILE|-\n"
    "Add the songs of FILE (- for standard input) after those of SONGS.DAT. Every\n"
    "row is checked first; with any problem nothing is changed.\n"
    "\n"
    "  --replace          the songs take the place of all songs in SONGS.DAT\n"
    "  --lossy            store ? for a character code page 437 lacks\n"
    "  --mark N           the header mark for a new SONGS.DAT\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  --format FORMAT    csv or jsonl; without it, jsonl when FILE ends in\n"
    "                     .jsonl or .ndjson, else csv\n"
    "  -h, --help         show this help and exit\n"
    "\n"
    "Columns (CSV header row or JSON keys): title and level (1 to 5 or Beginner,\n"
    "Intermediate, Advanced, Expert, Bonus), clue and lyrics optional, number\n"
    "ignored: songs are numbered by position.\n";

const char kCheckHelp[] =
    "Usage: quavsongs [-C DIR] check [--mark N | --config CFGNAME]\n"
    "Report each problem of SONGS.DAT on a line of its own, then a summary;\n"
    "nothing is written. Exit status 0 when there is none, 1 otherwise.\n"
    "\n"
    "  --mark N           also check the header's number against this mark\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  -h, --help         show this help and exit\n";

const char kRepairHelp[] =
    "Usage: quavsongs [-C DIR] repair [--mark N | --config CFGNAME]\n"
    "Rewrite SONGS.DAT safely so that check finds it clean, where that needs no\n"
    "guessing: a partial record at the end is dropped, songs are renumbered by\n"
    "position, length bytes above a field's capacity are set to it, and with a\n"
    "mark the header is made the standard one. A level outside 1 to 5 is left\n"
    "as it is. A file that needs nothing is not written. Exit status 0 when the\n"
    "result is clean, 1 otherwise.\n"
    "\n"
    "  --mark N           the header mark\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  -h, --help         show this help and exit\n";

// ParseQuavsongsCommand matches -C by its short letter and the other two by their long names.
constexpr OptionDefinition kGlobalOptions[] = {
    {"help", 'h', false}, {"version", 0, false}, {"", 'C', true}};
constexpr OptionDefinition kHelpOptions[] = {{"help", 'h', false}};
constexpr OptionDefinition kExportOptions[] = {
    {"help", 'h', false}, {"format", 0, true}, {"output", 'o', true}};
constexpr OptionDefinition kImportOptions[] = {{"help", 'h', false}, {"replace", 0, false},
                                               {"lossy", 0, false},  {"mark", 0, true},
                                               {"config", 0, true},  {"format", 0, true}};
// Shared by check and repair, which take the same options and differ only in Command::repair.
constexpr OptionDefinition kCheckOptions[] = {
    {"help", 'h', false}, {"mark", 0, true}, {"config", 0, true}};

// The match is exact, so `CSV` in capitals is a usage error. When the option is absent this is not
// called and the format stays unset, to be chosen later from the file's extension.
ExportFormat FormatNamed(const std::string& name) {
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "jsonl") return ExportFormat::kJsonl;
  throw UsageError{"format " + InQuotes(name) + " is not csv or jsonl"};
}

// --mark and --config; false when the option is neither.
bool TakeMarkChoice(const GivenOption& option, MarkChoice& choice, bool& seen) {
  if (option.longName != "mark" && option.longName != "config") return false;
  // `seen` belongs to the caller and lasts for its whole option loop, so the second mark option
  // raises in whichever order the two come.
  if (seen) throw UsageError{"--mark and --config cannot be given together"};
  seen = true;
  if (option.longName == "mark") {
    choice.mark = ParseInteger(option.value);
    // The test is for a missing value, not for zero: a mark of 0 is accepted.
    if (!choice.mark) throw UsageError{"mark " + InQuotes(option.value) + " is not an integer"};
  } else {
    // An empty configName means that no file was given, so an empty value let through here would
    // be silently ignored.
    if (option.value.empty()) throw UsageError{"--config needs a file name"};
    choice.configName = option.value;
  }
  return true;
}

void NoOperands(const ParsedArguments& parsed) {
  if (!parsed.operands.empty()) {
    throw UsageError{"unexpected argument " + InQuotes(parsed.operands.front())};
  }
}

// Asked before a command is built, so `export --format xml --help` shows the help instead of
// complaining about xml. Errors raised by ParseArguments itself still come first.
bool AsksForHelp(const ParsedArguments& parsed) {
  for (const GivenOption& option : parsed.options) {
    if (option.longName == "help") return true;
  }
  return false;
}

void BuildExport(const ParsedArguments& parsed, Command& command) {
  NoOperands(parsed);
  ExportOptions options;
  for (const GivenOption& option : parsed.options) {
    if (option.longName == "format") options.format = FormatNamed(option.value);
    if (option.longName == "output") {
      // An empty outputPath stands for standard output, so an empty name has to be refused here
      // and not stored.
      if (option.value.empty()) throw UsageError{"--output needs a file name"};
      options.outputPath = option.value;
    }
  }
  command.options = options;
}

// The options are read before the operands are counted, so a bad option value is reported ahead of
// a missing FILE.
void BuildImport(const ParsedArguments& parsed, Command& command) {
  ImportOptions options;
  bool markSeen = false;
  for (const GivenOption& option : parsed.options) {
    if (TakeMarkChoice(option, options.markChoice, markSeen)) continue;
    if (option.longName == "format") options.format = FormatNamed(option.value);
    if (option.longName == "replace") options.replace = true;
    if (option.longName == "lossy") options.lossy = true;
  }
  if (parsed.operands.empty()) throw UsageError{"import needs a FILE, or - for standard input"};
  if (parsed.operands.size() > 1) {
    // The first operand is FILE, so the second is the one that is too many.
    throw UsageError{"unexpected argument " + InQuotes(parsed.operands[1])};
  }
  // A `-` is passed on as it is; ImportSongs gives it its meaning.
  options.inputPath = parsed.operands.front();
  command.options = options;
}

CheckOptions CheckOptionsOf(const ParsedArguments& parsed) {
  NoOperands(parsed);
  CheckOptions options;
  bool markSeen = false;
  for (const GivenOption& option : parsed.options) {
    // The result can be ignored: the only other option in kCheckOptions is help, which is answered
    // before any build function runs.
    TakeMarkChoice(option, options.markChoice, markSeen);
  }
  return options;
}

void BuildCheck(const ParsedArguments& parsed, Command& command) {
  command.options = CheckOptionsOf(parsed);
}

void BuildRepair(const ParsedArguments& parsed, Command& command) {
  command.options = CheckOptionsOf(parsed);
  // Both check and repair store CheckOptions, so this flag is all that tells RunCommand to call
  // RepairSongs.
  command.repair = true;
}

// Every subcommand: its line in the program's help, its own help, its
// options and how its command is made. The program's help, `help COMMAND`
// and the nearest name for a misspelt command all come from this table, so a
// new subcommand is one row here.
struct Subcommand {
  std::string_view name;
  std::string_view summary;
  const char* help;
  std::span<const OptionDefinition> options;
  void (*build)(const ParsedArguments& parsed, Command& command);  // raises UsageError
};

// The order of the rows is the order of the commands in the program's help.
const Subcommand kSubcommands[] = {
    {"export", "write every song as CSV or JSON Lines", kExportHelp, kExportOptions, BuildExport},
    {"import", "add songs from a CSV or JSON Lines file, or replace them all", kImportHelp,
     kImportOptions, BuildImport},
    {"check", "report what is wrong with SONGS.DAT; writes nothing", kCheckHelp, kCheckOptions,
     BuildCheck},
    {"repair", "mend what check reports, where that needs no guessing", kRepairHelp, kCheckOptions,
     BuildRepair},
};

// `help` is a command too, answered before the table's are run.
constexpr std::string_view kHelpCommand = "help";

std::string MainHelp() {
  std::string text = kMainHelpTop;
  for (const Subcommand& subcommand : kSubcommands) {
    // The summaries in one column; a longer name pushes its own along.
    std::string line = "  " + std::string(subcommand.name) + " ";
    // Summaries start at column 11: `  check ` has 8 characters and is padded by 3, while a name
    // of eight letters fills the 11 exactly.
    if (line.size() < 11) line.resize(11, ' ');
    text += line + std::string(subcommand.summary) + "\n";
  }
  // Written by hand because help is not in the table; its spaces must reach the same column 11.
  text += "  help     describe a command: quavsongs help COMMAND\n";
  return text + kMainHelpBottom;
}

// Returns a reference into the static table, good for the whole run. Names are gathered during the
// search, so when nothing matches they are all there to look for a near miss.
const Subcommand& SubcommandNamed(const std::string& name) {
  std::vector<std::string_view> names;
  for (const Subcommand& subcommand : kSubcommands) {
    if (subcommand.name == name) return subcommand;
    names.push_back(subcommand.name);
  }
  // Added by hand so that a misspelt `help` can be suggested too.
  names.push_back(kHelpCommand);
  std::string what = "unknown command " + InQuotes(name);
  if (const auto nearest = NearestName(name, names)) {
    what += " (did you mean " + InQuotes(std::string(*nearest)) + "?)";
  }
  throw UsageError{what};
}

// quavsongs help [COMMAND]
ShowText HelpCommand(std::span<const std::string> rest) {
  ParsedArguments parsed;
  try {
    parsed = ParseArguments(rest, kHelpOptions, false);
    if (parsed.operands.size() > 1) {
      throw UsageError{"unexpected argument " + InQuotes(parsed.operands[1])};
    }
  } catch (UsageError& error) {
    error.command = kHelpCommand;
    // The error was caught by reference, so the bare throw passes on the same object with its
    // command now set.
    throw;
  }
  if (AsksForHelp(parsed)) return ShowText{kHelpHelp};
  if (parsed.operands.empty()) return ShowText{MainHelp()};
  if (parsed.operands.front() == kHelpCommand) return ShowText{kHelpHelp};
  return ShowText{SubcommandNamed(parsed.operands.front()).help};  // unknown: the program's help
}

}  // namespace

// Raises UsageError on misuse. Asking for help or the version returns text at once, and
// directories already gathered from -C are then dropped with the command.
std::variant<ShowText, Command> ParseQuavsongsCommand(std::span<const std::string> args) {
  const ParsedArguments global = ParseArguments(args, kGlobalOptions, true);
  Command command;
  // Options act in the order given: with `--version --help` the version is shown. Each -C adds to
  // the list and does not replace an earlier one.
  for (const GivenOption& option : global.options) {
    if (option.longName == "help") return ShowText{MainHelp()};
    if (option.longName == "version") return ShowText{std::string("quavsongs ") + kVersion + "\n"};
    if (option.shortName == 'C') command.directories.push_back(option.value);
  }
  if (global.operands.empty()) throw UsageError{"no command given"};
  const std::string& name = global.operands.front();
  // A view into global.operands, so `global` must stay alive and unchanged while the command's own
  // arguments are parsed.
  const std::span<const std::string> rest = std::span(global.operands).subspan(1);
  if (name == kHelpCommand) return HelpCommand(rest);
  // Looked up outside the try below: an unknown name must not be set as error.command, or the hint
  // would send the user to the help of a command that does not exist.
  const Subcommand& subcommand = SubcommandNamed(name);
  try {
    const ParsedArguments parsed = ParseArguments(rest, subcommand.options, false);
    if (AsksForHelp(parsed)) return ShowText{subcommand.help};
    subcommand.build(parsed, command);
    return command;
  } catch (UsageError& error) {
    // -C after the command, where other tools take it, would otherwise read
    // as a wrong option.
    if (error.unknownOption == "-C") {
      // For example `quavsongs check -C songs` is answered with `-C goes before the command:
      // quavsongs -C DIR check ...`.
      error.what = "-C goes before the command: quavsongs -C DIR " + name + " ...";
    }
    error.command = name;
    throw;
  }
}

// With the command set to import the hint reads `Try 'quavsongs import --help'`; with none it
// reads `Try 'quavsongs --help'`. The space travels with the name so that neither form has a
// double one.
std::string TryHelpLine(const UsageError& error) {
  const std::string command = error.command.empty() ? "" : error.command + " ";
  return "Try 'quavsongs " + command + "--help' for more information.";
}

// Returns the subcommand's exit status, or 1 after a BulkFailure. command.directories is not
// looked at here: paths are relative to the current directory, so -C has to be applied before this
// call. Other exceptions, RunTimeError among them, pass through to the caller.
int RunCommand(FileSystem& files, const Command& command, ByteSource& standardInput, TextSink& out,
               TextSink& err) {
  try {
    if (const auto* exporting = std::get_if<ExportOptions>(&command.options)) {
      return ExportSongs(files, *exporting, out, err);
    }
    if (const auto* importing = std::get_if<ImportOptions>(&command.options)) {
      return ImportSongs(files, *importing, standardInput, out, err);
    }
    // The last kind left; std::get would throw if the options held anything else.
    const auto& checking = std::get<CheckOptions>(command.options);
    return command.repair ? RepairSongs(files, checking, out, err)
                          : CheckSongs(files, checking, out, err);
  } catch (const BulkFailure& failure) {
    // Output already produced goes out first, so the message follows it when both streams go to
    // the same place.
    out.Flush();
    err.Write(std::string(kProgramPrefix) + failure.what + "\n");
    return 1;
  }
}

}  // namespace quav
