// quavsongs's command line through the real program: help and version on
// standard output with status 0, usage errors as two lines on standard error
// with status 2, and -C changing directory before anything is looked for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/quavsongs_run.h"
#include "tests/support/files.h"
#include "tests/support/song_fixtures.h"

namespace quav::test {
namespace {

TEST(QuavsongsCommandLineTest, VersionIsTheProjectsOne) {
  TempDir dir;
  const RunResult run = RunQuavsongs(dir.Path(), {"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "quavsongs 1.0.0\n");
  EXPECT_EQ(run.err, "");
}

struct HelpCase {
  std::vector<std::string> args;
  std::string firstLine;
};

TEST(QuavsongsCommandLineTest, HelpForTheProgramAndEachCommand) {
  const HelpCase cases[] = {
      {{"--help"}, "Usage: quavsongs [-C DIR] COMMAND [OPTION]...\n"},
      {{"--he"}, "Usage: quavsongs [-C DIR] COMMAND [OPTION]...\n"},
      {{"--help", "export"}, "Usage: quavsongs [-C DIR] COMMAND [OPTION]...\n"},
      {{"export", "--help"}, "Usage: quavsongs [-C DIR] export [--format csv|jsonl] [-o FILE]\n"},
      {{"import", "x.csv", "--help"},
       "Usage: quavsongs [-C DIR] import [--replace [--allow-empty] [--no-backup]] [--lossy]\n"},
      {{"check", "--help"}, "Usage: quavsongs [-C DIR] check [--mark N | --config CFGNAME]\n"},
      {{"repair", "--help"}, "Usage: quavsongs [-C DIR] repair [--mark N | --config CFGNAME] [--no-backup]\n"},
  };
  for (const HelpCase& c : cases) {
    TempDir dir;
    const RunResult run = RunQuavsongs(dir.Path(), c.args);
    EXPECT_EQ(run.status, 0) << c.args.front();
    EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.firstLine) << c.args.front();
    EXPECT_EQ(run.err, "");
    // Help never needs the song file, and never makes one.
    EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.DAT"));
  }
}

struct UsageCase {
  std::vector<std::string> args;
  std::string problem;
};

TEST(QuavsongsCommandLineTest, UsageErrorsSayWhatAndExitTwo) {
  const UsageCase cases[] = {
      {{}, "no command given"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"--frob"}, "unrecognized option \"--frob\""},
      {{"-x"}, "invalid option \"-x\""},
      {{"export", "--bogus"}, "unrecognized option \"--bogus\""},
      {{"export", "--format"}, "option \"--format\" needs a value"},
      {{"export", "--format=xml"}, "format \"xml\" is not csv or jsonl"},
      {{"export", "-o"}, "option \"-o\" needs a value"},
      {{"export", "extra"}, "unexpected argument \"extra\""},
      {{"import"}, "import needs a FILE, or - for standard input"},
      {{"import", "a.csv", "b.csv"}, "unexpected argument \"b.csv\""},
      {{"import", "--replace=yes", "a.csv"}, "option \"--replace\" takes no value"},
      {{"import", "--mark", "12x", "a.csv"}, "mark \"12x\" is not an integer"},
      {{"import", "--mark=1", "--config=Q.CFG", "a.csv"},
       "--mark and --config cannot be given together"},
      {{"check", "--config", "Q.CFG", "--mark", "1"},
       "--mark and --config cannot be given together"},
      {{"repair", "--m", "1", "--c", "Q.CFG"}, "--mark and --config cannot be given together"},
      {{"-C"}, "option \"-C\" needs a value"},
      {{"check", "--\x1b[2J"}, "unrecognized option \"--\\x1b[2J\""},
  };
  for (const UsageCase& c : cases) {
    TempDir dir;
    const RunResult run = RunQuavsongs(dir.Path(), c.args);
    EXPECT_EQ(run.status, 2) << c.problem;
    EXPECT_EQ(run.out, "") << c.problem;
    EXPECT_EQ(run.err, UsageLines(c.problem));
  }
}

TEST(QuavsongsCommandLineTest, OptionFormsAndPrefixes) {
  // --opt=value, --opt value, a prefix, -oFILE, -o FILE, "--" before a
  // file named like an option, and "-" for standard input.
  TempDir dir;
  WriteFileBytes(dir / "SONGS.DAT", MakeSongFile(7, {{'2', "Only"}}));
  const std::string csv = "number,level,title,clue,lyrics\r\n1,2,Only,clue,lyrics\r\n";
  const std::string jsonl =
      "{\"number\":1,\"level\":2,\"title\":\"Only\",\"clue\":\"clue\",\"lyrics\":\"lyrics\"}\n";
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--format=jsonl"}).out, jsonl);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--format", "jsonl"}).out, jsonl);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--fo", "csv"}).out, csv);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "-oout1.csv"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out1.csv"), csv);
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "--out", "out2.jsonl"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "out2.jsonl"), jsonl);  // format from the extension
  EXPECT_EQ(RunQuavsongs(dir.Path(), {"export", "-o", "-a.csv"}).status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "-a.csv"), csv);

  WriteFileBytes(dir / "--new.csv", "title,level\nNew,1\n");
  const RunResult dashed = RunQuavsongs(dir.Path(), {"import", "--", "--new.csv"});
  EXPECT_EQ(dashed.err, "");
  EXPECT_EQ(dashed.out, "imported 1 song; SONGS.DAT now holds 2 songs\n");
  const RunResult piped = RunQuavsongs(dir.Path(), {"import", "--rep", "-"}, "title,level\nP,3\n");
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out,
            "replaced 2 songs with 1; SONGS.DAT now holds 1 song\n"
            "the old file is kept as SONGS.BAK; to go back: mv SONGS.BAK SONGS.DAT\n");
  EXPECT_EQ(SongFileBytes(dir), MakeSongFile(7, {{'3', "P", "", ""}}));
}

TEST(QuavsongsCommandLineTest, DirectoryOptionComesFirst) {
  TempDir dir;
  std::filesystem::create_directories(dir / "game" / "data");
  WriteFileBytes(dir / "game" / "data" / "SONGS.DAT", MakeSongFile(7, {}));
  WriteFileBytes(dir / "game" / "data" / "in.csv", "title,level\nThere,4\n");
  const RunResult run = RunQuavsongs(dir.Path(), {"-C", "game", "-Cdata", "import", "in.csv"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFileBytes(dir / "game" / "data" / "SONGS.DAT"),
            MakeSongFile(7, {{'4', "There", "", ""}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.DAT"));

  const RunResult missing = RunQuavsongs(dir.Path(), {"-C", "nowhere", "check"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "quavsongs: cannot change to directory \"nowhere\": No such file or directory\n");
}

}  // namespace
}  // namespace quav::test
