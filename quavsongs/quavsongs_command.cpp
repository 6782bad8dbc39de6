/*
 * Turns the program's arguments into a text to show or a Command, and runs that Command.
 * ParseQuavsongsCommand takes the global options, then finds the command's row in kSubcommands,
 * which supplies its option table, its help and the function that fills its options struct.
 * RunCommand later picks what to call by the type of that struct, plus the repair flag where two
 * commands share one type. Wrong usage leaves as UsageError, given the command's name on the way
 * so that TryHelpLine can point to the right help; a BulkFailure while running ends here as status
 * 1.
 */
#include "quavsongs/quavsongs_command.h"

#include <quav_version.h>

#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "interchange/text_encoding.h"
#include "platform/text/message_text.h"
#include "platform/text/text_to_integer.h"
#include "quavsongs/bulk_failure.h"
#include "quavsongs/command_line.h"
#include "quavsongs/nearest_name.h"
#include "songfile/song_history.h"

namespace quav {
namespace {

// The program's help: the commands' lines come from kSubcommands below.
const char kMainHelpTop[] =
    "Usage: quavsongs [-C DIR] COMMAND [OPTION]...\n"
    "Work on SONGS.DAT, the song file of the Quavrel quiz game: in bulk, one\n"
    "song at a time, or in a web browser.\n"
    "\n"
    "Commands:\n";
// Follows the command lines in MainHelp. The exit statuses named here are produced in two places:
// RunCommand returns 0 or 1 for the commands it runs, and main turns a UsageError into 2.
const char kMainHelpBottom[] =
    "\n"
    "Options:\n"
    "  -C DIR      work in DIR: SONGS.DAT and every FILE are found there\n"
    "  -h, --help  show this help and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "'quavsongs help COMMAND' or 'quavsongs COMMAND --help' describes a command.\n"
    "Exit status: 0 success; 1 input rejected, a problem found, no song of that\n"
    "number or none found, or a file operation failed; 2 usage error.\n";

// Shown for both "help --help" and "help help", since help has no row in kSubcommands to hold it.
const char kHelpHelp[] =
    "Usage: quavsongs help [COMMAND]\n"
    "Describe COMMAND, or without one the program and its commands.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

const char kExportHelp[] =
    "Usage: quavsongs [-C DIR] export [--format csv|jsonl] [-o FILE]\n"
    "Write every song of SONGS.DAT, in file order, to standard output or FILE.\n"
    "\n"
    "  --format FORMAT    csv (a first row naming the columns, CRLF line ends) or\n"
    "                     jsonl (one JSON object a line); without it, jsonl when\n"
    "                     FILE ends in .jsonl or .ndjson, else csv\n"
    "  -o, --output FILE  write to FILE instead of standard output\n"
    "  --from SONGFILE    read the song file SONGFILE instead of SONGS.DAT (a git\n"
    "                     textconv: docs/history.md)\n"
    "  -h, --help         show this help and exit\n";

// TakeImport sets a field when its option is given and otherwise leaves it alone, so the defaults
// named in this text live in ImportOptions, and the two have to change together.
const char kImportHelp[] =
    "Usage: quavsongs [-C DIR] import [--replace [--allow-empty] [--no-backup]] [--lossy]\n"
    "                [--mark N | --config CFGNAME] [--format csv|jsonl]\n"
    "                [--delimiter ','|';'|tab] [--encoding ENCODING]\n"
    "                [--ignore-column NAME]... FILE|-\n"
    "Add the songs of FILE (- for standard input) after those of SONGS.DAT. Every\n"
    "row is checked first; with any problem nothing is changed.\n"
    "\n"
    "  --replace          the songs take the place of all songs in SONGS.DAT; the\n"
    "                     old file is kept as SONGS.BAK\n"
    "  --allow-empty      let --replace with no songs at all empty SONGS.DAT\n"
    "  --no-backup        keep no SONGS.BAK\n"
    "  --lossy            store a plain look-alike (' \" - ...) or ? for a\n"
    "                     character code page 437 lacks, and say how many\n"
    "  --mark N           the header mark for a new SONGS.DAT\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  --format FORMAT    csv or jsonl (which also reads one JSON array); without\n"
    "                     it, jsonl when FILE ends in .jsonl, .ndjson or .json,\n"
    "                     else csv\n"
    "  --delimiter DELIM  what splits CSV fields: ',' (the default), ';' or tab\n"
    "  --encoding ENCODING  the input's character set: utf-8 (the default),\n"
    "                     windows-1252, latin-1 or cp437\n"
    "  --ignore-column NAME  do not read the column (CSV, any case) or key (JSON,\n"
    "                     exactly) NAME; given more than once, none of them. Any\n"
    "                     other column or key not a song's rejects the input\n"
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
    "  -h, --help         show this help and exit\n";

const char kShowHelp[] =
    "Usage: quavsongs [-C DIR] show N [--format csv|jsonl]\n"
    "Write song N of SONGS.DAT as export writes it: a CSV row after the row\n"
    "naming the columns, or one JSON object.\n"
    "\n"
    "  --format FORMAT    csv (the default) or jsonl\n"
    "  -h, --help         show this help and exit\n";

const char kFindHelp[] =
    "Usage: quavsongs [-C DIR] find TEXT [--field title|clue|lyrics]... [--word]\n"
    "                             [--level L] [--format csv|jsonl]\n"
    "Write every song whose title, clue or lyrics hold TEXT, ignoring the case\n"
    "of letters, the accented ones included, in file order as export writes\n"
    "them. A TEXT without accents finds the accented letters too; one with an\n"
    "accent finds that accent only. Exit status 1, with one line on standard\n"
    "error, when no song matches.\n"
    "\n"
    "  --field FIELD      look only in FIELD: title, clue or lyrics; given more\n"
    "                     than once, in each of them\n"
    "  --word             only TEXT as a whole word: no letter or digit right\n"
    "                     before or after it\n"
    "  --level L          only songs of level L (1 to 5 or a level's name)\n"
    "  --format FORMAT    csv (the default) or jsonl\n"
    "  -h, --help         show this help and exit\n";

// The limits of 75 and 160 characters are typed into this text and into add's; they do not follow
// from any constant, so a change of the field sizes has to be made here by hand.
const char kSetHelp[] =
    "Usage: quavsongs [-C DIR] set N [--level L] [--title T] [--clue C] [--lyrics Y]\n"
    "                             [--lossy]\n"
    "Change the fields given of song N; the others are kept. The fields are\n"
    "checked as import checks a row, and with any problem nothing is changed.\n"
    "\n"
    "  --level L          1 to 5 or a level's name\n"
    "  --title T          the title, at most 75 characters\n"
    "  --clue C           the clue, at most 160 characters\n"
    "  --lyrics Y         the lyrics, at most 160 characters\n"
    "  --lossy            store a plain look-alike or ? for a character code\n"
    "                     page 437 lacks, and say how many\n"
    "  -h, --help         show this help and exit\n";

const char kAddHelp[] =
    "Usage: quavsongs [-C DIR] add --level L --title T [--clue C] [--lyrics Y]\n"
    "                             [--lossy] [--mark N | --config CFGNAME]\n"
    "Add one song after the last, as quavedit adds one. The fields are checked\n"
    "as import checks a row.\n"
    "\n"
    "  --level L          1 to 5 or a level's name\n"
    "  --title T          the title, at most 75 characters\n"
    "  --clue C           the clue, at most 160 characters\n"
    "  --lyrics Y         the lyrics, at most 160 characters\n"
    "  --lossy            store a plain look-alike or ? for a character code\n"
    "                     page 437 lacks, and say how many\n"
    "  --mark N           the header mark for a new SONGS.DAT\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  -h, --help         show this help and exit\n";

const char kMoveHelp[] =
    "Usage: quavsongs [-C DIR] move N M\n"
    "Move song N to place M; the songs between shift one place, and every song\n"
    "is numbered by its new position.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

const char kDeleteHelp[] =
    "Usage: quavsongs [-C DIR] delete N\n"
    "Delete song N; the songs after it move up one place and are renumbered,\n"
    "as quavedit's delete does.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

const char kUndoHelp[] =
    "Usage: quavsongs [-C DIR] undo\n"
    "Take back the latest change of SONGS.DAT not yet undone; again, the one\n"
    "before it. SONGS.DAT becomes byte for byte the file before that change.\n"
    "Refused, with nothing changed, when SONGS.DAT is not the file the history\n"
    "(SONGS.HIS) knows or there is nothing to undo.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

const char kRedoHelp[] =
    "Usage: quavsongs [-C DIR] redo\n"
    "Put back the latest change undone, as long as no other change was made\n"
    "since. Refused as undo is.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

const char kRestoreHelp[] =
    "Usage: quavsongs [-C DIR] restore ID\n"
    "Make SONGS.DAT exactly the file as it was right after change ID of the\n"
    "history; a change of its own, which undo takes back.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

// The numbers 20, 1000 and 64 are plain text too. TakeHistory leaves a limit unset when its option
// is not given, so the values that apply are decided elsewhere.
const char kHistoryHelp[] =
    "Usage: quavsongs [-C DIR] history [-n N] [--format text|jsonl]\n"
    "       quavsongs [-C DIR] history show ID\n"
    "       quavsongs [-C DIR] history [--keep N] [--max-mib M] [--on | --off]\n"
    "List the latest changes of SONGS.DAT, newest first: number, local time,\n"
    "what made it, user and summary, undone changes marked. 'show ID' prints\n"
    "each song change ID touched, before and after. The limits and --on/--off\n"
    "change what the history keeps (SONGS.HIS beside SONGS.DAT).\n"
    "\n"
    "  -n N               at most N changes (20 without it)\n"
    "  --format FORMAT    text (the default) or jsonl\n"
    "  --keep N           keep at least N changes, where --max-mib allows (1000)\n"
    "  --max-mib M        let the history take at most M MiB (64)\n"
    "  --off              record no more changes\n"
    "  --on               record changes again\n"
    "  -h, --help         show this help and exit\n";

const char kDiffHelp[] =
    "Usage: quavsongs diff FILE1 FILE2\n"
    "Compare two song files song by song: songs added (+), deleted (-), moved\n"
    "(>) and changed (~, field by field). Exit status 0 when the files are\n"
    "equal, 1 when they differ, 2 when one cannot be read.\n"
    "\n"
    "  -h, --help         show this help and exit\n";

// The port and address named as defaults are those ServeOptions starts with; TakeServe replaces
// them just when --port or --bind is given.
const char kServeHelp[] =
    "Usage: quavsongs [-C DIR] serve [--port N] [--bind ADDRESS] [--mark N | --config CFGNAME]\n"
    "Serve a song editor for SONGS.DAT to a web browser. Prints the address to\n"
    "open, with a new access token, once it listens; SIGINT or SIGTERM stops it.\n"
    "\n"
    "  --port N           the TCP port, 8437 without it; 0 lets the system choose\n"
    "  --bind ADDRESS     the address to listen on, 127.0.0.1 without it\n"
    "  --mark N           the header mark for a new SONGS.DAT\n"
    "  --config CFGNAME   take the mark from this configuration file\n"
    "  -h, --help         show this help and exit\n";

// A row holds the long name, the short letter or 0 for none, and whether a value follows. -C has
// an empty long name, so the code that takes it has to look at shortName.
constexpr OptionDefinition kGlobalOptions[] = {
    {"help", 'h', false}, {"version", 0, false}, {"", 'C', true}};
constexpr OptionDefinition kExportOptions[] = {
    {"help", 'h', false}, {"format", 0, true}, {"output", 'o', true}, {"from", 0, true}};
// The names must match the strings TakeImport compares. An option listed here but compared nowhere
// would be accepted and do nothing, so table, function and help text change together; the same
// goes for the other tables.
constexpr OptionDefinition kImportOptions[] = {
    {"help", 'h', false},    {"replace", 0, false},     {"allow-empty", 0, false},
    {"no-backup", 0, false}, {"lossy", 0, false},       {"mark", 0, true},
    {"config", 0, true},     {"format", 0, true},       {"delimiter", 0, true},
    {"encoding", 0, true},   {"ignore-column", 0, true}};
constexpr OptionDefinition kCheckOptions[] = {
    {"help", 'h', false}, {"mark", 0, true}, {"config", 0, true}};
// Check's options and --no-backup, which lets TakeCheck read the arguments of both commands.
constexpr OptionDefinition kRepairOptions[] = {
    {"help", 'h', false}, {"mark", 0, true}, {"config", 0, true}, {"no-backup", 0, false}};
constexpr OptionDefinition kShowOptions[] = {{"help", 'h', false}, {"format", 0, true}};
constexpr OptionDefinition kFindOptions[] = {{"help", 'h', false},
                                             {"level", 0, true},
                                             {"format", 0, true},
                                             {"field", 0, true},
                                             {"word", 0, false}};
constexpr OptionDefinition kSetOptions[] = {{"help", 'h', false}, {"level", 0, true},
                                            {"title", 0, true},   {"clue", 0, true},
                                            {"lyrics", 0, true},  {"lossy", 0, false}};
constexpr OptionDefinition kAddOptions[] = {
    {"help", 'h', false}, {"level", 0, true},  {"title", 0, true}, {"clue", 0, true},
    {"lyrics", 0, true},  {"lossy", 0, false}, {"mark", 0, true},  {"config", 0, true}};
// For commands that take operands or nothing at all. Help must still be listed, or --help after
// such a command would be an unknown option.
constexpr OptionDefinition kHelpOnly[] = {{"help", 'h', false}};
// The count has a letter and no long name, so TakeHistory finds it by shortName while it finds the
// rest by longName.
constexpr OptionDefinition kHistoryOptions[] = {
    {"help", 'h', false}, {"", 'n', true},  {"format", 0, true}, {"keep", 0, true},
    {"max-mib", 0, true}, {"on", 0, false}, {"off", 0, false}};
constexpr OptionDefinition kServeOptions[] = {{"help", 'h', false},
                                              {"port", 0, true},
                                              {"bind", 0, true},
                                              {"mark", 0, true},
                                              {"config", 0, true}};

using CommandOptions = decltype(Command::options);

// A tab can be given as the word or as the character itself. Comparing whole strings means that an
// empty value or two characters, such as ";;", is refused instead of being cut to the first one.
char DelimiterNamed(const std::string& name) {
  if (name == "," || name == ";") return name[0];
  if (name == "tab" || name == "\t") return '\t';
  throw UsageError{"delimiter " + InQuotes(name) + " is not ',', ';' or tab"};
}

// The names are matched by TextEncodingNamed, while the message lists them by hand; an encoding
// added there has to be added to this text as well.
TextEncoding EncodingNamed(const std::string& name) {
  if (const std::optional<TextEncoding> encoding = TextEncodingNamed(name)) return *encoding;
  throw UsageError{"encoding " + InQuotes(name) + " is not utf-8, windows-1252, latin-1 or cp437"};
}

// The comparison is exact, so "CSV" is refused. Export, import, show and find share this; history
// has its own check, because it offers text instead of csv.
ExportFormat FormatNamed(const std::string& name) {
  if (name == "csv") return ExportFormat::kCsv;
  if (name == "jsonl") return ExportFormat::kJsonl;
  throw UsageError{"format " + InQuotes(name) + " is not csv or jsonl"};
}

// --mark and --config; false when the option is neither.
bool TakeMarkChoice(const GivenOption& option, MarkChoice& choice, bool& seen) {
  // Returning false tells the caller that the option is still to be handled by its own code.
  if (option.longName != "mark" && option.longName != "config") return false;
  // One flag covers both names, so a second --mark is refused just as --mark followed by --config
  // is. The caller keeps the flag, since this function sees one option at a time.
  if (seen) throw UsageError{"--mark and --config cannot be given together"};
  seen = true;
  if (option.longName == "mark") {
    // The result is stored before it is tested, which does no harm: when the value is not an
    // integer the throw abandons the caller's half-filled options.
    choice.mark = ParseInteger(option.value);
    if (!choice.mark) throw UsageError{"mark " + InQuotes(option.value) + " is not an integer"};
  } else {
    // An empty value can be typed as --config "", and would otherwise look like a choice that
    // names no file.
    if (option.value.empty()) throw UsageError{"--config needs a file name"};
    choice.configName = option.value;
  }
  return true;
}

// For commands without operands. The first unexpected word is the one named in the message, even
// when several were given.
void NoOperands(const ParsedArguments& parsed) {
  if (!parsed.operands.empty()) {
    throw UsageError{"unexpected argument " + InQuotes(parsed.operands.front())};
  }
}

// The operands a song-level command takes, exactly `count` of them.
void TakeOperands(const ParsedArguments& parsed, std::size_t count, const char* what) {
  // With too few operands the message is the caller's whole text, saying what is needed. With too
  // many, operands[count] is the first one beyond: "move 3 5 7" has a count of 2 and complains
  // about 7.
  if (parsed.operands.size() < count) throw UsageError{std::string(what)};
  if (parsed.operands.size() > count) {
    throw UsageError{"unexpected argument " + InQuotes(parsed.operands[count])};
  }
}

// Tests the form and not the range. Whether song 900 exists depends on the song file, which is not
// read while the arguments are parsed.
std::int32_t SongNumberGiven(const std::string& text) {
  const std::optional<std::int32_t> number = ParseInteger(text);
  if (!number) throw UsageError{"song number " + InQuotes(text) + " is not an integer"};
  return *number;
}

// --level, --title, --clue, --lyrics and --lossy; false when the option is
// none of them.
bool TakeSongField(const GivenOption& option, SongFieldOptions& fields) {
  // The fields are kept as typed, the level included, so a wrong level is not noticed here. When
  // an option is repeated the later value replaces the earlier: --title A --title B keeps B.
  if (option.longName == "level") {
    fields.level = option.value;
  } else if (option.longName == "title") {
    fields.title = option.value;
  } else if (option.longName == "clue") {
    fields.clue = option.value;
  } else if (option.longName == "lyrics") {
    fields.lyrics = option.value;
  } else if (option.longName == "lossy") {
    fields.lossy = true;
  } else {
    return false;
  }
  return true;
}

// Asked before a command's own function runs, so that "set --help" shows the help instead of
// complaining about the missing song number.
bool AsksForHelp(const ParsedArguments& parsed) {
  for (const GivenOption& option : parsed.options) {
    if (option.longName == "help") return true;
  }
  return false;
}

CommandOptions TakeExport(const ParsedArguments& parsed) {
  // Export writes the whole file and takes no song number, so a stray word such as the 5 in
  // "export 5" is refused rather than ignored.
  NoOperands(parsed);
  ExportOptions options;
  for (const GivenOption& option : parsed.options) {
    if (option.longName == "format") options.format = FormatNamed(option.value);
    if (option.longName == "output") {
      // Refused here because an empty name would otherwise reach the export as a path that was
      // given.
      if (option.value.empty()) throw UsageError{"--output needs a file name"};
      options.outputPath = option.value;
    }
    if (option.longName == "from") {
      if (option.value.empty()) throw UsageError{"--from needs a song file"};
      // Despite the option's name this is the song file to read; left unset, the export has no
      // path but its usual one.
      options.inputPath = option.value;
    }
  }
  return options;
}

CommandOptions TakeImport(const ParsedArguments& parsed) {
  ImportOptions options;
  bool markSeen = false;
  for (const GivenOption& option : parsed.options) {
    // The continue skips the comparisons below once the option has been taken as --mark or
    // --config.
    if (TakeMarkChoice(option, options.markChoice, markSeen)) continue;
    if (option.longName == "format") options.format = FormatNamed(option.value);
    if (option.longName == "replace") options.replace = true;
    if (option.longName == "allow-empty") options.allowEmpty = true;
    if (option.longName == "no-backup") options.noBackup = true;
    if (option.longName == "lossy") options.lossy = true;
    if (option.longName == "delimiter") options.delimiter = DelimiterNamed(option.value);
    if (option.longName == "encoding") options.encoding = EncodingNamed(option.value);
    // The one option here that adds up: each use appends a name, whereas a repeated --format or
    // --encoding replaces the value before it.
    if (option.longName == "ignore-column") options.ignoredColumns.push_back(option.value);
  }
  // Checked after the options, so a wrong option value is reported before a missing FILE.
  TakeOperands(parsed, 1, "import needs a FILE, or - for standard input");
  // A dash is passed on unchanged; ImportInput is where it comes to mean standard input.
  options.inputPath = parsed.operands.front();
  return options;
}

// Serves check and repair alike. The result does not say which of them was typed;
// ParseQuavsongsCommand records that in the Command's repair flag.
CommandOptions TakeCheck(const ParsedArguments& parsed) {
  NoOperands(parsed);
  CheckOptions options;
  bool markSeen = false;
  for (const GivenOption& option : parsed.options) {
    if (TakeMarkChoice(option, options.markChoice, markSeen)) continue;
    // Only repair has it; check's table does not take it.
    if (option.longName == "no-backup") options.noBackup = true;
  }
  return options;
}

CommandOptions TakeShow(const ParsedArguments& parsed) {
  // Comes before the options are read, so operands[0] below exists, and a missing number is
  // reported ahead of a wrong format.
  TakeOperands(parsed, 1, "show needs a song number");
  ShowOptions options;
  options.number = SongNumberGiven(parsed.operands[0]);
  for (const GivenOption& option : parsed.options) {
    if (option.longName == "format") options.format = FormatNamed(option.value);
  }
  return options;
}

CommandOptions TakeFind(const ParsedArguments& parsed) {
  TakeOperands(parsed, 1, "find needs the TEXT to find");
  FindOptions options;
  options.text = parsed.operands[0];
  // Collects the --field choices apart from options.search, starting with none chosen, because the
  // search's own settings must stay as they are when no --field is given.
  SongSearch fields{.title = false, .clue = false, .lyrics = false};
  bool fieldGiven = false;
  for (const GivenOption& option : parsed.options) {
    if (option.longName == "format") options.format = FormatNamed(option.value);
    if (option.longName == "level") options.level = option.value;
    if (option.longName == "word") options.search.wholeWords = true;
    if (option.longName == "field") {
      // Set before the value is examined; a wrong field name throws, so the flag is not used in
      // that case.
      fieldGiven = true;
      if (option.value == "title") {
        fields.title = true;
      } else if (option.value == "clue") {
        fields.clue = true;
      } else if (option.value == "lyrics") {
        fields.lyrics = true;
      } else {
        throw UsageError{"field " + InQuotes(option.value) + " is not title, clue or lyrics"};
      }
    }
  }
  // Giving any field replaces all three settings: "--field title --field clue" ends with title and
  // clue on and lyrics off. Without this test a plain find would look in no field at all.
  if (fieldGiven) {
    options.search.title = fields.title;
    options.search.clue = fields.clue;
    options.search.lyrics = fields.lyrics;
  }
  return options;
}

CommandOptions TakeSet(const ParsedArguments& parsed) {
  TakeOperands(parsed, 1, "set needs a song number");
  SetOptions options;
  options.number = SongNumberGiven(parsed.operands[0]);
  // The returned false is ignored on purpose: set's table holds just the song fields, --lossy and
  // --help, and help has been answered before this runs.
  for (const GivenOption& option : parsed.options) TakeSongField(option, options.fields);
  const SongFieldOptions& fields = options.fields;
  // Tests whether a field was given, not whether it has text, so --clue "" passes and can clear
  // the clue. --lossy alone does not count, as it changes no field.
  if (!fields.level && !fields.title && !fields.clue && !fields.lyrics) {
    throw UsageError{"set needs at least one of --level, --title, --clue and --lyrics"};
  }
  return options;
}

CommandOptions TakeAdd(const ParsedArguments& parsed) {
  NoOperands(parsed);
  AddOptions options;
  bool markSeen = false;
  for (const GivenOption& option : parsed.options) {
    // The mark options are tried first, and what they do not claim goes to the song fields;
    // between them they cover add's table apart from --help.
    if (!TakeMarkChoice(option, options.markChoice, markSeen)) {
      TakeSongField(option, options.fields);
    }
  }
  // Only the presence of the two is tested here. Their contents, for example a level of 9, are
  // left to the command itself.
  if (!options.fields.level || !options.fields.title) {
    throw UsageError{"add needs --level and --title"};
  }
  return options;
}

CommandOptions TakeMove(const ParsedArguments& parsed) {
  TakeOperands(parsed, 2, "move needs the song number and its new place");
  // The order follows MoveOptions: the song first, its new place second. Braces evaluate from left
  // to right, so "move x y" complains about x.
  return MoveOptions{SongNumberGiven(parsed.operands[0]), SongNumberGiven(parsed.operands[1])};
}

CommandOptions TakeDelete(const ParsedArguments& parsed) {
  TakeOperands(parsed, 1, "delete needs a song number");
  // As with show and set, the number is known to be an integer and nothing more.
  return DeleteOptions{SongNumberGiven(parsed.operands[0])};
}

// Changes are numbered from 1, so 0 and negative numbers are refused before the cast to an
// unsigned type, where -1 would turn into a huge number.
std::uint64_t ChangeNumberGiven(const std::string& text) {
  const std::optional<std::int32_t> number = ParseInteger(text);
  if (!number || *number < 1)
    throw UsageError{"change number " + InQuotes(text) + " is not 1 or more"};
  return static_cast<std::uint64_t>(*number);
}

// The text in what opens the message, so "--keep 0" is told that its count is not 1 or more, and
// "--max-mib 0" that its size is not.
std::int64_t PositiveGiven(const GivenOption& option, const char* what) {
  const std::optional<std::int32_t> number = ParseInteger(option.value);
  if (!number || *number < 1) {
    throw UsageError{std::string(what) + " " + InQuotes(option.value) + " is not 1 or more"};
  }
  return *number;
}

CommandOptions TakeUndo(const ParsedArguments& parsed) {
  NoOperands(parsed);
  // Undo and redo share StepOptions; false stands for undo and true for redo.
  return StepOptions{false};
}

CommandOptions TakeRedo(const ParsedArguments& parsed) {
  NoOperands(parsed);
  return StepOptions{true};
}

CommandOptions TakeRestore(const ParsedArguments& parsed) {
  // Exactly one change number is required; there is no default such as the latest change.
  TakeOperands(parsed, 1, "restore needs a change number");
  return RestoreOptions{ChangeNumberGiven(parsed.operands[0])};
}

CommandOptions TakeHistory(const ParsedArguments& parsed) {
  HistoryOptions options;
  if (!parsed.operands.empty()) {
    // The one word history accepts as its first operand is show; anything else is an unexpected
    // argument, not a change number.
    if (parsed.operands[0] != "show") {
      throw UsageError{"unexpected argument " + InQuotes(parsed.operands[0])};
    }
    // Copies the arguments without the word show, so that TakeOperands can count what is left:
    // "history show 5" leaves one operand, and "history show 5 6" is refused naming 6.
    const ParsedArguments rest{parsed.options, std::vector<std::string>(parsed.operands.begin() + 1,
                                                                        parsed.operands.end())};
    TakeOperands(rest, 1, "history show needs a change number");
    // Index 1 of the full list is the single operand just counted in rest.
    options.show = ChangeNumberGiven(parsed.operands[1]);
  }
  for (const GivenOption& option : parsed.options) {
    // The letter is compared because this option has no long name.
    if (option.shortName == 'n') options.most = PositiveGiven(option, "count");
    if (option.longName == "format") {
      // FormatNamed cannot be used here, as it would accept csv and refuse text.
      if (option.value != "text" && option.value != "jsonl") {
        throw UsageError{"format " + InQuotes(option.value) + " is not text or jsonl"};
      }
      options.jsonl = option.value == "jsonl";
    }
    if (option.longName == "keep") options.keep = PositiveGiven(option, "count");
    if (option.longName == "max-mib") options.maxMebibytes = PositiveGiven(option, "size");
    // Both names set the same optional value, which stays empty when neither is given, so a plain
    // listing can be told from a request to switch recording.
    if (option.longName == "on" || option.longName == "off") {
      // Any second use is refused, a repeated --on included, because the test is whether a value
      // is already there.
      if (options.on) throw UsageError{"--on and --off cannot be given together"};
      options.on = option.longName == "on";
    }
  }
  return options;
}

CommandOptions TakeDiff(const ParsedArguments& parsed) {
  TakeOperands(parsed, 2, "diff needs two song files");
  // The order is kept as typed, since it decides which songs count as added and which as deleted.
  return DiffOptions{parsed.operands[0], parsed.operands[1]};
}

CommandOptions TakeServe(const ParsedArguments& parsed) {
  NoOperands(parsed);
  ServeOptions options;
  bool markSeen = false;
  for (const GivenOption& option : parsed.options) {
    if (TakeMarkChoice(option, options.markChoice, markSeen)) continue;
    if (option.longName == "port") {
      const std::optional<std::int32_t> port = ParseInteger(option.value);
      // The range is tested on the wider type before the cast to 16 bits, where 70000 would
      // silently become 4464. Zero is allowed and leaves the choice to the system.
      if (!port || *port < 0 || *port > 65535) {
        throw UsageError{"port " + InQuotes(option.value) + " is not 0 to 65535"};
      }
      options.port = static_cast<std::uint16_t>(*port);
    }
    if (option.longName == "bind") {
      // The address itself is not examined here; only an empty one is refused.
      if (option.value.empty()) throw UsageError{"--bind needs an address"};
      options.bind = option.value;
    }
  }
  return options;
}

// Every subcommand: its name, the options it takes, its --help, what its own
// arguments give, and its line in the program's help. The program's help,
// `help COMMAND` and the nearest name for a misspelt command all come from
// this table, so a new subcommand is one row here.
struct Subcommand {
  // Compared exactly with the typed word, and also offered as a suggestion when that word matches
  // no row.
  std::string_view name;
  // Refers to one of the constant tables above, which exist for the whole run of the program.
  std::span<const OptionDefinition> options;
  const char* help;
  // Called after --help has been ruled out, with arguments already checked against options. It
  // throws UsageError without a command name, which the caller fills in.
  CommandOptions (*take)(const ParsedArguments& parsed);
  // Kept to one line, as MainHelp prints it beside the name without wrapping.
  std::string_view summary;
};

// The order here is the order in the program's help. Check and repair share TakeCheck, and the
// name "repair" is compared again in ParseQuavsongsCommand, so renaming that row means changing
// both. A command whose options are a new type also needs a branch in RunCommand.
constexpr Subcommand kSubcommands[] = {
    {"export", kExportOptions, kExportHelp, TakeExport, "write every song as CSV or JSON Lines"},
    {"import", kImportOptions, kImportHelp, TakeImport,
     "add songs from a CSV or JSON Lines file, or replace them all"},
    {"check", kCheckOptions, kCheckHelp, TakeCheck,
     "report what is wrong with SONGS.DAT; writes nothing"},
    {"repair", kRepairOptions, kRepairHelp, TakeCheck,
     "mend what check reports, where that needs no guessing"},
    {"show", kShowOptions, kShowHelp, TakeShow, "write one song as export writes it"},
    {"find", kFindOptions, kFindHelp, TakeFind,
     "write the songs whose title, clue or lyrics hold a text"},
    {"set", kSetOptions, kSetHelp, TakeSet, "change fields of one song"},
    {"add", kAddOptions, kAddHelp, TakeAdd, "add one song after the last"},
    {"move", kHelpOnly, kMoveHelp, TakeMove, "move one song to another place"},
    {"delete", kHelpOnly, kDeleteHelp, TakeDelete, "delete one song"},
    {"undo", kHelpOnly, kUndoHelp, TakeUndo, "take back the latest change of SONGS.DAT"},
    {"redo", kHelpOnly, kRedoHelp, TakeRedo, "put back the latest change undone"},
    {"restore", kHelpOnly, kRestoreHelp, TakeRestore, "make SONGS.DAT as it was after a change"},
    {"history", kHistoryOptions, kHistoryHelp, TakeHistory,
     "list the changes of SONGS.DAT, or show one"},
    {"diff", kHelpOnly, kDiffHelp, TakeDiff, "compare two song files song by song"},
    {"serve", kServeOptions, kServeHelp, TakeServe,
     "edit the songs in a web browser, on a local web server"},
};

// `help` is a command too, answered before the table's are run.
constexpr std::string_view kHelpCommand = "help";

std::string MainHelp() {
  std::string text = kMainHelpTop;
  for (const Subcommand& subcommand : kSubcommands) {
    // The summaries in one column; a longer name pushes its own along.
    std::string line = "  " + std::string(subcommand.name) + " ";
    // Two spaces, the name and one space are filled up to 11 characters: "set" makes 6 and gets 5
    // more, "history" makes 10 and gets 1. The test matters because resize would cut a longer line
    // short.
    if (line.size() < 11) line.resize(11, ' ');
    text += line + std::string(subcommand.summary) + "\n";
  }
  // Written by hand because help has no row in the table; its spaces bring the text to the same
  // column, 11 characters in.
  text += "  help     describe a command: quavsongs help COMMAND\n";
  return text + kMainHelpBottom;
}

// Returns a reference into the constant table, so it stays valid for the caller. An unknown name
// does not return but throws.
const Subcommand& SubcommandNamed(const std::string& name) {
  std::vector<std::string_view> names;
  for (const Subcommand& subcommand : kSubcommands) {
    if (subcommand.name == name) return subcommand;
    names.push_back(subcommand.name);
  }
  // Reached when no row matched, so names holds the whole table by now. Help is added so that a
  // misspelt "hlep" can be led to it too.
  names.push_back(kHelpCommand);
  std::string what = "unknown command " + InQuotes(name);
  // For "shwo" NearestName allows one edit, as the word is shorter than six letters; swapping two
  // letters gives show, which is suggested. When nothing is close enough, or two names are equally
  // close, the message ends after the unknown word.
  if (const auto nearest = NearestName(name, names)) {
    what += " (did you mean " + InQuotes(std::string(*nearest)) + "?)";
  }
  throw UsageError{what};
}

// quavsongs help [COMMAND]
ShowText HelpCommand(std::span<const std::string> rest) {
  ParsedArguments parsed;
  try {
    // Help accepts no options but --help, whatever command it is asked about, so "help export
    // --format csv" is wrong usage.
    parsed = ParseArguments(rest, kHelpOnly, false);
    if (parsed.operands.size() > 1) {
      throw UsageError{"unexpected argument " + InQuotes(parsed.operands[1])};
    }
  } catch (UsageError& error) {
    // Makes the closing hint name help's own --help. An unknown COMMAND is looked up after this
    // block, so its error keeps an empty command name and the hint names the program's help.
    error.command = kHelpCommand;
    throw;
  }
  if (AsksForHelp(parsed)) return ShowText{kHelpHelp};
  if (parsed.operands.empty()) return ShowText{MainHelp()};
  // Answered before the table is searched, where help would not be found.
  if (parsed.operands.front() == kHelpCommand) return ShowText{kHelpHelp};
  return ShowText{SubcommandNamed(parsed.operands.front()).help};  // unknown: the program's help
}

}  // namespace

std::variant<ShowText, Command> ParseQuavsongsCommand(std::span<const std::string> args) {
  // The true has to leave the words from the command's name onwards as operands: options such as
  // --format are not in the global table and are parsed below with the command's own.
  const ParsedArguments global = ParseArguments(args, kGlobalOptions, true);
  Command command;
  // Options are taken in the order typed, and the first of --help and --version decides:
  // "--version --help" shows the version. Both return before a command is asked for.
  for (const GivenOption& option : global.options) {
    if (option.longName == "help") return ShowText{MainHelp()};
    if (option.longName == "version") return ShowText{std::string("quavsongs ") + kVersion + "\n"};
    // Kept as a list in the order given. The directories are entered one after another by main, so
    // "-C a -C b" ends in a/b when both are relative.
    if (option.shortName == 'C') command.directories.push_back(option.value);
  }
  // Comes after the loop, so that --help and --version work without a command.
  if (global.operands.empty()) throw UsageError{"no command given"};
  const std::string& name = global.operands.front();
  // A view into global.operands, without the command's name; it must not outlive global.
  const std::span<const std::string> rest = std::span(global.operands).subspan(1);
  // Has to come before the table is searched, as help is not in it.
  if (name == kHelpCommand) return HelpCommand(rest);
  // Outside the try below, so that an unknown word is not put into the hint as if it had a --help
  // of its own.
  const Subcommand& subcommand = SubcommandNamed(name);
  try {
    const ParsedArguments parsed = ParseArguments(rest, subcommand.options, false);
    // Must come before take, which would throw for operands that someone asking for help has no
    // reason to give.
    if (AsksForHelp(parsed)) return ShowText{subcommand.help};
    command.options = subcommand.take(parsed);
    // Check and repair give the same type of options, so this flag is what RunCommand tells them
    // apart by.
    command.repair = name == "repair";
    return command;
  } catch (UsageError& error) {
    // -C after the command, where other tools take it, would otherwise read
    // as a wrong option.
    if (error.unknownOption == "-C") {
      // Replaces the text of the error but still throws it, so the status stays that of wrong
      // usage. DIR is left as a word to fill in, while the command's name is the one typed.
      error.what = "-C goes before the command: quavsongs -C DIR " + name + " ...";
    }
    error.command = name;
    // The error was caught by reference, so this passes on the same object with the command's name
    // and any new text in it.
    throw;
  }
}

std::string TryHelpLine(const UsageError& error) {
  // The space belongs to the name, so that without a command no double space appears: an error in
  // set gives 'quavsongs set --help', one without a command 'quavsongs --help'.
  const std::string command = error.command.empty() ? "" : error.command + " ";
  return "Try 'quavsongs " + command + "--help' for more information.";
}

// Runs one parsed command and returns the exit status. A BulkFailure is turned into a message
// here; other exceptions, such as a RunTimeError, pass through to main.
int RunCommand(FileSystem& files, const Command& command, ByteSource& standardInput, TextSink& out,
               TextSink& err) {
  // What the history has to say (one that was set aside, a change an
  // interruption left unlisted) goes where the command's messages go.
  struct NoticesToErr {
    explicit NoticesToErr(TextSink& sink) {
      // The lambda keeps a reference to the sink, so it must be taken away again before that sink
      // is gone.
      SetHistoryNoticeSink([&sink](const std::string& line) {
        sink.Write(std::string(kProgramPrefix) + line + "\n");
      });
    }
    // A destructor does this so that the notice sink is cleared on a normal return and equally
    // when an exception leaves RunCommand.
    ~NoticesToErr() { SetHistoryNoticeSink(nullptr); }
  } notices(err);
  try {
    // One subcommand a kind of options; serve is the program's main's.
    auto run = [&](const auto& options) -> int {
      using Options = std::decay_t<decltype(options)>;
      // Being constexpr, the tests leave just the matching call in each instantiation; the other
      // calls would not compile with this type. Every type of options needs a branch, since
      // running off the end of a function that returns int is undefined.
      if constexpr (std::is_same_v<Options, ExportOptions>)
        return ExportSongs(files, options, out, err);
      if constexpr (std::is_same_v<Options, ImportOptions>) {
        return ImportSongs(files, options, standardInput, out, err);
      }
      if constexpr (std::is_same_v<Options, CheckOptions>) {
        // The flag set while parsing decides here, as both commands arrive with CheckOptions.
        return command.repair ? RepairSongs(files, options, out, err)
                              : CheckSongs(files, options, out, err);
      }
      if constexpr (std::is_same_v<Options, ShowOptions>) return ShowSong(files, options, out, err);
      if constexpr (std::is_same_v<Options, FindOptions>)
        return FindSongs(files, options, out, err);
      if constexpr (std::is_same_v<Options, SetOptions>) return SetSong(files, options, out, err);
      if constexpr (std::is_same_v<Options, AddOptions>)
        return AddOneSong(files, options, out, err);
      if constexpr (std::is_same_v<Options, MoveOptions>) return MoveSong(files, options, out, err);
      if constexpr (std::is_same_v<Options, DeleteOptions>) {
        return DeleteOneSong(files, options, out, err);
      }
      if constexpr (std::is_same_v<Options, StepOptions>) {
        // Undo and redo both come here; the flag inside StepOptions says which way to go.
        return StepThroughHistory(files, options, out, err);
      }
      if constexpr (std::is_same_v<Options, RestoreOptions>) {
        return RestoreVersion(files, options, out, err);
      }
      if constexpr (std::is_same_v<Options, HistoryOptions>) {
        return ShowHistory(files, options, out, err);
      }
      if constexpr (std::is_same_v<Options, DiffOptions>) {
        return DiffSongFiles(files, options, out, err);
      }
      if constexpr (std::is_same_v<Options, ServeOptions>) {
        // Since main handles ServeOptions before calling RunCommand, this is for other callers.
        // The branch must exist all the same, because visit instantiates run for each alternative.
        throw BulkFailure{"serve is run by the program's main, not here"};
      }
    };
    // Calls run with the alternative held, whose type then selects the branch above.
    return std::visit(run, command.options);
  } catch (const BulkFailure& failure) {
    // Output may still sit in the sink's buffer, so it is written out first; the message then
    // follows what the command had already printed when both go to one terminal.
    out.Flush();
    err.Write(std::string(kProgramPrefix) + failure.what + "\n");
    // The same status as a rejected input; 2 is kept for wrong usage, which is found while
    // parsing.
    return 1;
  }
}

}  // namespace quav
