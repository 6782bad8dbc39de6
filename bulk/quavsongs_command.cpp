#include "bulk/quavsongs_command.h"

#include <quav_version.h>

#include "bulk/bulk_failure.h"
#include "bulk/command_line.h"
#include "interchange/text_encoding.h"
#include "platform/text/message_text.h"
#include "platform/text/text_to_integer.h"

namespace quav {
namespace {

const char kMainHelp[] =
    "Usage: quavsongs [-C DIR] COMMAND [OPTION]...\n"
    "Bulk work on SONGS.DAT, the song file of the Quavrel quiz game.\n"
    "\n"
    "Commands:\n"
    "  export   write every song as CSV or JSON Lines\n"
    "  import   add songs from a CSV or JSON Lines file, or replace them all\n"
    "  check    report what is wrong with SONGS.DAT; writes nothing\n"
    "  repair   mend what check reports, where that needs no guessing\n"
    "\n"
    "Options:\n"
    "  -C DIR      work in DIR: SONGS.DAT and every FILE are found there\n"
    "  --help      show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "'quavsongs COMMAND --help' describes a command. Exit status: 0 success;\n"
    "1 input rejected, a problem found or a file operation failed; 2 usage error.\n";

const char kExportHelp[] =
    "Usage: quavsongs [-C DIR] export [--format csv|jsonl] [-o FILE]\n"
    "Write every song of SONGS.DAT, in file order, to standard output or FILE.\n"
    "\n"
    "  --format FORMAT    csv (a first row naming the columns, CRLF line ends) or\n"
    "                     jsonl (one JSON object a line); without it, jsonl when\n"
    "                     FILE ends in .jsonl or .ndjson, else csv\n"
    "  -o, --output FILE  write to FILE instead of standard output\n"
    "  --help             show this help and exit\n";

const char kImportHelp[] =
    "Usage: quavsongs [-C DIR] import [--replace [--allow-empty] [--no-backup]] [--lossy]\n"
    "                [--mark N | --config CFGNAME] [--format csv|jsonl]\n"
    "                [--delimiter ','|';'|tab] [--encoding ENCODING] FILE|-\n"
    "Add the songs of FILE (- for standard input) after those of SONGS.DAT. Every\n"
    "row is checked first; with any problem nothing is changed.\n"
    "\n"
    "  --replace          the songs take the place of all songs in SONGS.DAT; the\n"
    "                     old file is kept as SONGS.BAK\n"
    "  --allow-empty      let --replace with no songs at all empty SONGS.DAT\n"
    "  --no-backup        keep no SONGS.BAK\n"
    "  --lossy            store a plain look-alike (' \" - ...) or ? for a\n"
    "                     character code page 437 lacks\n"
    "  --mark N           the header mark for a new SONGS.DAT\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  --format FORMAT    csv or jsonl (which also reads one JSON array); without\n"
    "                     it, jsonl when FILE ends in .jsonl, .ndjson or .json,\n"
    "                     else csv\n"
    "  --delimiter DELIM  what splits CSV fields: ',' (the default), ';' or tab\n"
    "  --encoding ENCODING  the input's character set: utf-8 (the default),\n"
    "                     windows-1252, latin-1 or cp437\n"
    "  --help             show this help and exit\n"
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
    "  --help             show this help and exit\n";

const char kRepairHelp[] =
    "Usage: quavsongs [-C DIR] repair [--mark N | --config CFGNAME] [--no-backup]\n"
    "Rewrite SONGS.DAT safely so that check finds it clean, where that needs no\n"
    "guessing: a partial record at the end is dropped, songs are renumbered by\n"
    "position, length bytes above a field's capacity are set to it, and with a\n"
    "mark the header is made the standard one. A level outside 1 to 5 is left\n"
    "as it is. A file that needs nothing is not written. Exit status 0 when the\n"
    "result is clean, 1 otherwise. The old file is kept as SONGS.BAK.\n"
    "\n"
    "  --mark N           the header mark\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  --no-backup        keep no SONGS.BAK\n"
    "  --help             show this help and exit\n";

constexpr OptionSpec kGlobalOptions[] = {
    {"help", 0, false}, {"version", 0, false}, {"", 'C', true}};
constexpr OptionSpec kExportOptions[] = {
    {"help", 0, false}, {"format", 0, true}, {"output", 'o', true}};
constexpr OptionSpec kImportOptions[] = {
    {"help", 0, false},      {"replace", 0, false},   {"allow-empty", 0, false},
    {"no-backup", 0, false}, {"lossy", 0, false},     {"mark", 0, true},
    {"config", 0, true},     {"format", 0, true},     {"delimiter", 0, true},
    {"encoding", 0, true}};
constexpr OptionSpec kCheckOptions[] = {{"help", 0, false}, {"mark", 0, true}, {"config", 0, true}};
constexpr OptionSpec kRepairOptions[] = {
    {"help", 0, false}, {"mark", 0, true}, {"config", 0, true}, {"no-backup", 0, false}};

char DelimiterNamed(const std::string& name) {
  if (name == "," || name == ";") return name[0];
  if (name == "tab" || name == "\t") return '\t';
  throw UsageError{"delimiter " + InQuotes(name) + " is not ',', ';' or tab"};
}

TextEncoding EncodingNamed(const std::string& name) {
  if (const std::optional<TextEncoding> encoding = TextEncodingNamed(name)) return *encoding;
  throw UsageError{"encoding " + InQuotes(name) +
                   " is not utf-8, windows-1252, latin-1 or cp437"};
}

ExportFormat FormatNamed(const std::string& name) {
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "jsonl") return ExportFormat::kJsonl;
  throw UsageError{"format " + InQuotes(name) + " is not csv or jsonl"};
}

// --mark and --config; false when the option is neither.
bool TakeMarkChoice(const GivenOption& option, MarkChoice& choice, bool& seen) {
  if (option.longName != "mark" && option.longName != "config") return false;
  if (seen) throw UsageError{"--mark and --config cannot be given together"};
  seen = true;
  if (option.longName == "mark") {
    choice.mark = ParseInteger(option.value);
    if (!choice.mark) throw UsageError{"mark " + InQuotes(option.value) + " is not an integer"};
  } else {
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

bool AsksForHelp(const ParsedArguments& parsed) {
  for (const GivenOption& option : parsed.options) {
    if (option.longName == "help") return true;
  }
  return false;
}

}  // namespace

std::variant<ShowText, Command> ParseQuavsongsCommand(std::span<const std::string> args) {
  const ParsedArguments global = ParseArguments(args, kGlobalOptions, true);
  Command command;
  for (const GivenOption& option : global.options) {
    if (option.longName == "help") return ShowText{kMainHelp};
    if (option.longName == "version") return ShowText{std::string("quavsongs ") + kVersion + "\n"};
    if (option.shortName == 'C') command.directories.push_back(option.value);
  }
  if (global.operands.empty()) throw UsageError{"no command given"};
  const std::string& name = global.operands.front();
  const std::span<const std::string> rest = std::span(global.operands).subspan(1);

  if (name == "export") {
    const ParsedArguments parsed = ParseArguments(rest, kExportOptions, false);
    if (AsksForHelp(parsed)) return ShowText{kExportHelp};
    NoOperands(parsed);
    ExportOptions options;
    for (const GivenOption& option : parsed.options) {
      if (option.longName == "format") options.format = FormatNamed(option.value);
      if (option.longName == "output") {
        if (option.value.empty()) throw UsageError{"--output needs a file name"};
        options.outputPath = option.value;
      }
    }
    command.options = options;
    return command;
  }
  if (name == "import") {
    const ParsedArguments parsed = ParseArguments(rest, kImportOptions, false);
    if (AsksForHelp(parsed)) return ShowText{kImportHelp};
    ImportOptions options;
    bool markSeen = false;
    for (const GivenOption& option : parsed.options) {
      if (TakeMarkChoice(option, options.markChoice, markSeen)) continue;
      if (option.longName == "format") options.format = FormatNamed(option.value);
      if (option.longName == "replace") options.replace = true;
      if (option.longName == "allow-empty") options.allowEmpty = true;
      if (option.longName == "no-backup") options.noBackup = true;
      if (option.longName == "lossy") options.lossy = true;
      if (option.longName == "delimiter") options.delimiter = DelimiterNamed(option.value);
      if (option.longName == "encoding") options.encoding = EncodingNamed(option.value);
    }

    if (parsed.operands.empty()) throw UsageError{"import needs a FILE, or - for standard input"};
    if (parsed.operands.size() > 1) {
      throw UsageError{"unexpected argument " + InQuotes(parsed.operands[1])};
    }
    options.inputPath = parsed.operands.front();
    command.options = options;
    return command;
  }
  if (name == "check" || name == "repair") {
    const bool repair = name == "repair";
    const ParsedArguments parsed = repair ? ParseArguments(rest, kRepairOptions, false)
                                          : ParseArguments(rest, kCheckOptions, false);
    if (AsksForHelp(parsed)) return ShowText{repair ? kRepairHelp : kCheckHelp};
    NoOperands(parsed);
    CheckOptions options;
    bool markSeen = false;
    for (const GivenOption& option : parsed.options) {
      if (TakeMarkChoice(option, options.markChoice, markSeen)) continue;
      if (option.longName == "no-backup") options.noBackup = true;
    }
    command.options = options;
    command.repair = repair;
    return command;
  }
  throw UsageError{"unknown command " + InQuotes(name)};
}

int RunCommand(FileSystem& files, const Command& command, ByteSource& standardInput, TextSink& out,
               TextSink& err) {
  try {
    if (const auto* exporting = std::get_if<ExportOptions>(&command.options)) {
      return ExportSongs(files, *exporting, out, err);
    }
    if (const auto* importing = std::get_if<ImportOptions>(&command.options)) {
      return ImportSongs(files, *importing, standardInput, out, err);
    }
    const auto& checking = std::get<CheckOptions>(command.options);
    return command.repair ? RepairSongs(files, checking, out, err)
                          : CheckSongs(files, checking, out, err);
  } catch (const BulkFailure& failure) {
    out.Flush();
    err.Write(std::string(kProgramPrefix) + failure.what + "\n");
    return 1;
  }
}

}  // namespace quav
