// quavsongs's command line through the real program: help and version on
// standard output with status 0, usage errors as two lines on standard error
// with status 2 (the nearest name for a slip, the --help to read), and -C
// changing directory before anything is looked for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

// Starts quavsongs in a fresh temporary directory and judges exit status, standard output and
// standard error separately. The help and usage tests walk through tables of argument lists,
// mostly with no song file present, so the answer has to come from the command line alone. The
// last two tests write song files and compare the bytes that export and import leave, which shows
// that the different spellings of an option have the same effect. Status 2 stands for a wrong
// command line and status 1 for a right one whose work failed.
TEST(QuavsongsCommandLineTest, VersionIsTheProjectsOne) {
  TempDir dir;
  const RunResult run = RunQuavsongs(dir.Path(), {"--version"});
  EXPECT_EQ(run.status, 0);
  // The version is spelled out, so a release with another number has to change this line as well.
  EXPECT_EQ(run.out, "quavsongs 1.0.0\n");
  EXPECT_EQ(run.err, "");
}

struct HelpCase {
  std::vector<std::string> args;
  // Includes the newline that ends it.
  std::string firstLine;
};

TEST(QuavsongsCommandLineTest, HelpForTheProgramAndEachCommand) {
  const std::string main = "Usage: quavsongs [-C DIR] COMMAND [OPTION]...\n";
  const std::string exporting = "Usage: quavsongs [-C DIR] export [--format csv|jsonl] [-o FILE]\n";
  // Import takes --mark and --config as well, as the usage errors below show; they are not on this
  // first line, which is all that is compared.
  const std::string importing =
      "Usage: quavsongs [-C DIR] import [--replace [--allow-empty] [--no-backup]] [--lossy]\n";
  const std::string checking = "Usage: quavsongs [-C DIR] check [--mark N | --config CFGNAME]\n";
  const std::string repairing =
      "Usage: quavsongs [-C DIR] repair [--mark N | --config CFGNAME] [--no-backup]\n";
  const std::string helping = "Usage: quavsongs help [COMMAND]\n";
  // An option before the command wins, so "--help export" shows the program's help and not
  // export's. Help is answered before the work starts: "x.csv" does not exist, and neither does
  // the directory "nowhere", which makes a plain check fail with status 1 in the last test.
  const HelpCase cases[] = {
      {{"--help"}, main},
      {{"--he"}, main},
      {{"-h"}, main},
      {{"--help", "export"}, main},
      {{"help"}, main},
      {{"export", "--help"}, exporting},
      {{"export", "-h"}, exporting},
      {{"help", "export"}, exporting},
      {{"import", "x.csv", "--help"}, importing},
      {{"help", "import"}, importing},
      {{"check", "--help"}, checking},
      {{"-C", "nowhere", "help", "check"}, checking},
      {{"repair", "-h"}, repairing},
      {{"help", "repair"}, repairing},
      {{"help", "help"}, helping},
      {{"help", "--help"}, helping},
  };
  for (const HelpCase& c : cases) {
    // A new directory for each case, so a SONGS.DAT found below can only come from this run.
    TempDir dir;
    const RunResult run = RunQuavsongs(dir.Path(), c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(run.status, 0) << shown;
    // Without a newline in the output, find gives npos, npos + 1 wraps to 0 and the text compared
    // is empty, so the case fails.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.firstLine) << shown;
    EXPECT_EQ(run.err, "") << shown;
    // Help never needs the song file, and never makes one.
    EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.DAT"));
  }
}

TEST(QuavsongsCommandLineTest, ProgramHelpListsEveryCommandOnce) {
  TempDir dir;
  const std::string help = RunQuavsongs(dir.Path(), {"--help"}).out;
  // The newline at both ends makes each entry match a whole line, so a changed description or
  // indentation fails. The order of the lines is not checked, nor whether there are others.
  for (const char* line :
       {"\n  export   write every song as CSV or JSON Lines\n",
        "\n  import   add songs from a CSV or JSON Lines file, or replace them all\n",
        "\n  check    report what is wrong with SONGS.DAT; writes nothing\n",
        "\n  repair   mend what check reports, where that needs no guessing\n",
        "\n  show     write one song as export writes it\n",
        "\n  find     write the songs whose title, clue or lyrics hold a text\n",
        "\n  set      change fields of one song\n", "\n  add      add one song after the last\n",
        "\n  move     move one song to another place\n", "\n  delete   delete one song\n",
        "\n  serve    edit the songs in a web browser, on a local web server\n",
        "\n  help     describe a command: quavsongs help COMMAND\n"}) {
    const std::size_t at = help.find(line);
    EXPECT_NE(at, std::string::npos) << line << "in:\n" << help;
    // Looks again from just after the first match. If there was none, at + 1 wraps to 0 and this
    // search finds nothing either, so a missing line is reported once.
    EXPECT_EQ(help.find(line, at + 1), std::string::npos) << line;
  }
}

// A command line that must be refused. UsageLines builds the two expected lines from problem and
// command.
struct UsageCase {
  std::vector<std::string> args;
  std::string problem;
  std::string command;  // whose --help the second line names; empty: the program's
};

TEST(QuavsongsCommandLineTest, UsageErrorsSayWhatAndExitTwo) {
  // Options may be shortened, as "--m" and "--c" show, but commands may not: "exp" is unknown, and
  // three letters short of "export" it gets no suggestion. "exprot" differs in two places and gets
  // one. An unknown command after help points to the program's help, since it has none of its own.
  // The escape byte in "--\x1b[2J" must come out as the text \x1b, so that it does not act on the
  // terminal.
  const UsageCase cases[] = {
      {{}, "no command given", ""},
      {{"frobnicate"}, "unknown command \"frobnicate\"", ""},
      {{"--frob"}, "unrecognized option \"--frob\"", ""},
      {{"-x"}, "invalid option \"-x\"", ""},
      {{"export", "--bogus"}, "unrecognized option \"--bogus\"", "export"},
      {{"export", "--format"}, "option \"--format\" needs a value", "export"},
      {{"export", "--format=xml"}, "format \"xml\" is not csv or jsonl", "export"},
      {{"export", "-o"}, "option \"-o\" needs a value", "export"},
      {{"export", "extra"}, "unexpected argument \"extra\"", "export"},
      {{"import"}, "import needs a FILE, or - for standard input", "import"},
      {{"import", "a.csv", "b.csv"}, "unexpected argument \"b.csv\"", "import"},
      {{"import", "--replace=yes", "a.csv"}, "option \"--replace\" takes no value", "import"},
      {{"import", "--mark", "12x", "a.csv"}, "mark \"12x\" is not an integer", "import"},
      {{"import", "--mark=1", "--config=Q.CFG", "a.csv"},
       "--mark and --config cannot be given together",
       "import"},
      {{"check", "--config", "Q.CFG", "--mark", "1"},
       "--mark and --config cannot be given together",
       "check"},
      {{"repair", "--m", "1", "--c", "Q.CFG"},
       "--mark and --config cannot be given together",
       "repair"},
      {{"-C"}, "option \"-C\" needs a value", ""},
      {{"check", "--\x1b[2J"}, "unrecognized option \"--\\x1b[2J\"", "check"},
      {{"help", "a", "b"}, "unexpected argument \"b\"", "help"},
      {{"help", "--all"}, "unrecognized option \"--all\"", "help"},
      {{"help", "frobnicate"}, "unknown command \"frobnicate\"", ""},
      // The nearest name, for a slip of one or two letters, and only then.
      {{"expor"}, "unknown command \"expor\" (did you mean \"export\"?)", ""},
      {{"exprot"}, "unknown command \"exprot\" (did you mean \"export\"?)", ""},
      {{"imprt", "a.csv"}, "unknown command \"imprt\" (did you mean \"import\"?)", ""},
      {{"chek"}, "unknown command \"chek\" (did you mean \"check\"?)", ""},
      {{"hlep"}, "unknown command \"hlep\" (did you mean \"help\"?)", ""},
      {{"help", "repiar"}, "unknown command \"repiar\" (did you mean \"repair\"?)", ""},
      {{"exp"}, "unknown command \"exp\"", ""},
      {{"--verison"}, "unrecognized option \"--verison\" (did you mean \"--version\"?)", ""},
      {{"export", "--formt=csv"},
       "unrecognized option \"--formt\" (did you mean \"--format\"?)",
       "export"},
      {{"import", "--replcae", "a.csv"},
       "unrecognized option \"--replcae\" (did you mean \"--replace\"?)",
       "import"},
      {{"check", "--mrk", "1"},
       "unrecognized option \"--mrk\" (did you mean \"--mark\"?)",
       "check"},
      // -C belongs before the command, as for git.
      {{"export", "-C", "demo"},
       "-C goes before the command: quavsongs -C DIR export ...",
       "export"},
      {{"import", "a.csv", "-Cdemo"},
       "-C goes before the command: quavsongs -C DIR import ...",
       "import"},
  };
  for (const UsageCase& c : cases) {
    // The directory is empty and a.csv does not exist, so a command that opened its files before
    // checking its arguments would report something else.
    TempDir dir;
    const RunResult run = RunQuavsongs(dir.Path(), c.args);
    EXPECT_EQ(run.status, 2) << c.problem;
    EXPECT_EQ(run.out, "") << c.problem;
    EXPECT_EQ(run.err, UsageLines(c.problem, c.command));
  }
}

TEST(QuavsongsCommandLineTest, OptionFormsAndPrefixes) {
  // --opt=value, --opt value, a prefix, -oFILE, -o FILE, "--" before a
  // file named like an option, and "-" for standard input.
  TempDir dir;
  // One song of level 2 under mark 7; the exports below must all give this song as csv or jsonl.
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, {{'2', "Only"}}));
  const std::string csv = "number,level,title,clue,lyrics\r\n1,2,Only,clue,lyrics\r\n";
  const std::string jsonl =
      "{\"number\":1,\"level\":2,\"title\":\"Only\",\"clue\":\"clue\",\"lyrics\":\"lyrics\"}\n";
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--format=jsonl"}).out, jsonl);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--format", "jsonl"}).out, jsonl);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--fo", "csv"}).out, csv);
  // The value is joined to the letter, so the file is out1.csv.
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "-oout1.csv"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out1.csv"), csv);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--out", "out2.jsonl"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out2.jsonl"), jsonl);  // format from the extension
  // The argument after -o is taken as its value even though it starts with a dash.
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "-o", "-a.csv"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "-a.csv"), csv);

  // Unlike an export, this has bare newlines, the title before the level and no number, clue or
  // lyrics; import must take it all the same.
  WriteFileBytes(dir / "--new.csv", "title,level\nNew,1\n");
  // Without the "--" the file name would be read as an option.
  const RunResult dashed = RunQuavsongs(dir.Path(), {"import", "--", "--new.csv"});
  EXPECT_EQ(dashed.err, "");
  EXPECT_EQ(dashed.out, "imported 1 song; SONGS.DAT now holds 2 songs\n");
  // The third argument of RunQuavsongs is the program's standard input, which "-" makes import
  // read; "--rep" is short for --replace. The two songs replaced are the first one and the one
  // just added.
  const RunResult piped = RunQuavsongs(dir.Path(), {"import", "--rep", "-"}, "title,level\nP,3\n");
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out,
            "replaced 2 songs with 1; SONGS.DAT now holds 1 song\n"
            "the old file is kept as SONGS.BAK; to go back: mv SONGS.BAK SONGS.DAT\n");
  // Replacing the songs keeps the header with mark 7, though no mark was given. Columns missing
  // from the CSV become empty fields.
  EXPECT_EQ(SongFileBytes(dir), MakeSongFile(7, {{'3', "P", "", ""}}));
}

TEST(QuavsongsCommandLineTest, DirectoryOptionComesFirst) {
  TempDir dir;
  std::filesystem::create_directories(dir / "game" / "data");
  WriteFileBytes(dir / "game" / "data" / "SONGS.DAT", MakeSongFile(7, {}));
  WriteFileBytes(dir / "game" / "data" / "in.csv", "title,level\nThere,4\n");
  // Two -C options add up, the second taken from within the first, which leads to game/data. The
  // name in.csv is looked up there too, since the change of directory comes first.
  const RunResult run = RunQuavsongs(dir.Path(), {"-C", "game", "-Cdata", "import", "in.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "game" / "data" / "SONGS.DAT"),
            MakeSongFile(7, {{'4', "There", "", ""}}));
  // Nothing may be made in the directory the program was started in.
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.DAT"));

  const RunResult missing = RunQuavsongs(dir.Path(), {"-C", "nowhere", "check"});
  // 1 and not 2: the command line is well formed, but the directory is not there.
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "quavsongs: cannot change to directory \"nowhere\": No such file or directory\n");
}

}  // namespace
}  // namespace quav::test
