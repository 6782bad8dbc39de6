// What the tools people put between an export and an import write, read
// back by the real programs: Python's csv and json modules, pandas, sqlite3,
// jq, Miller and csvkit, each in a pipeline `export | TOOL | import
// --replace -`. Each round trip gives back SONGS.DAT byte for byte, and keeps
// the file it replaced as SONGS.BAK. The pipelines that break (a jq
// program that does not compile, a command misspelt, a filter that keeps no
// row) are refused with SONGS.DAT unchanged; one that drops a row says so.
//
// The tools are the Debian packages that `bash tools/install-deps.sh test`
// installs; a test whose tool is missing fails and says which.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_record.h"
#include "tests/cli/process_pipeline.h"
#include "tests/cli/quavsongs_run.h"
#include "tests/generator/every_byte_songs.h"
#include "tests/support/files.h"
#include "tests/support/system_command.h"

namespace quav::test {
namespace {

constexpr std::int32_t kMark = 4242;
const char kQuavsongs[] = QUAVSONGS_BINARY;

// Texts a tool takes for something else: numbers (with a sign, a leading
// zero, a fraction, an exponent), a date, a formula, words for true and for
// nothing, blanks at the ends, the CSV and JSON specials, CP437 glyphs of
// control bytes and of byte 0.
const char kTrickySongs[] =
    R"({"level":1,"title":"1999","clue":"007","lyrics":"3/4"})"
    "\n"
    R"({"level":2,"title":"-5","clue":"=1+1","lyrics":"1.0"})"
    "\n"
    R"({"level":3,"title":" lead","clue":"trail ","lyrics":"a, b"})"
    "\n"
    R"({"level":4,"title":"say \"hi\"","clue":"Caf\u00e9 \u263a","lyrics":"x\r\ny"})"
    "\n"
    R"({"level":5,"title":"TRUE","clue":"null","lyrics":""})"
    "\n"
    R"({"level":1,"title":"NaN","clue":"","lyrics":"1e5"})"
    "\n"
    R"({"level":2,"title":"\u0000z\u2302","clue":"tab\there","lyrics":"back\\slash"})"
    "\n";

// SONGS.DAT of every byte value in its texts, then the tricky songs.
std::string MakeFixture(const TempDir& dir) {
  WriteFileBytes(dir / "SONGS.DAT", GenerateEveryByteSongFile(12, kMark));
  WriteFileBytes(dir / "tricky.jsonl", kTrickySongs);
  const RunResult added = RunQuavsongs(dir.Path(), {"import", "tricky.jsonl"});
  EXPECT_EQ(added.status, 0) << added.err;
  std::filesystem::remove(dir / "tricky.jsonl");
  return SongFileBytes(dir);
}

std::int64_t SongsIn(const std::string& file) {
  return static_cast<std::int64_t>(file.size() / kSongRecordSize) - 1;
}

std::string Songs(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " song" : " songs");
}

void ExpectTool(const char* tool) {
  ASSERT_TRUE(FindTool(tool).has_value())
      << tool << " is not installed; bash tools/install-deps.sh test installs it";
}

struct ToolCase {
  const char* name;
  const char* tool;     // the program that must be installed
  const char* from;     // the export's format: csv or jsonl
  std::string command;  // run by sh, export on its standard input
  const char* to;       // the import's --format
};
void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

// Python that reads the CSV export as the csv module's documentation says
// to (newline="" both ways), for a one-line program.
const std::string kPythonCsvIo =
    "import csv, io, json, sys; "
    "i = io.TextIOWrapper(sys.stdin.buffer, encoding='utf-8', newline=''); "
    "o = io.TextIOWrapper(sys.stdout.buffer, encoding='utf-8', newline=''); ";
const std::string kPandas = "import sys, pandas as pd; ";
// Every column as text, and no word ("NaN", "null") taken for a missing value.
const std::string kPandasRead = "d = pd.read_csv(sys.stdin, dtype=str, keep_default_na=False); ";

class ToolRoundTripTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolRoundTripTest, GivesBackTheSameBytesAndKeepsTheOldFile) {
  const ToolCase& c = GetParam();
  ExpectTool(c.tool);
  TempDir dir;
  const std::string original = MakeFixture(dir);
  ProcessPipeline pipeline(dir.Path(),
                           {{kQuavsongs, "export", "--format", c.from},
                            {"/bin/sh", "-c", c.command},
                            {kQuavsongs, "import", "--replace", "--format", c.to, "-"}});
  ASSERT_TRUE(pipeline.Wait()) << "the pipeline did not end in time";
  EXPECT_EQ(pipeline.Status(1), 0) << pipeline.Errors(1);
  EXPECT_EQ(pipeline.Status(2), 0) << pipeline.Errors(2);
  EXPECT_EQ(pipeline.Errors(2), "");
  const std::string songs = Songs(SongsIn(original));
  EXPECT_EQ(pipeline.Output(),
            "replaced " + songs + " with " + std::to_string(SongsIn(original)) +
                "; SONGS.DAT now holds " + songs +
                "\nthe old file is kept as SONGS.BAK; to go back: mv SONGS.BAK SONGS.DAT\n");
  EXPECT_TRUE(SongFileBytes(dir) == original) << "the songs changed on the way";
  EXPECT_TRUE(ReadFileBytes(dir / "SONGS.BAK") == original);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolRoundTripTest,
    ::testing::Values(
        ToolCase{"PythonCsv", "python3", "csv",
                 "python3 -c \"" + kPythonCsvIo +
                     "w = csv.writer(o); [w.writerow(row) for row in csv.reader(i)]; o.flush()\"",
                 "csv"},
        ToolCase{"PythonJsonArray", "python3", "jsonl",
                 "python3 -c \"import json, sys; "
                 "print(json.dumps([json.loads(line) for line in sys.stdin]))\"",
                 "jsonl"},
        ToolCase{"PandasCsv", "python3", "csv",
                 "python3 -c \"" + kPandas + kPandasRead + "d.to_csv(sys.stdout, index=False)\"",
                 "csv"},
        ToolCase{"PandasRecords", "python3", "csv",
                 "python3 -c \"" + kPandas + kPandasRead +
                     "print(d.to_json(orient='records', force_ascii=False))\"",
                 "jsonl"},
        // A float column writes 1.0; an empty cell read as missing writes null.
        ToolCase{"PandasFloatLevelAndNullTexts", "python3", "csv",
                 "python3 -c \"" + kPandas +
                     "d = pd.read_csv(sys.stdin, dtype={'title': str, 'clue': str, 'lyrics': str}, "
                     "keep_default_na=False, na_values={'clue': [''], 'lyrics': ['']}); "
                     "d['level'] = d['level'].astype(float); "
                     "print(d.to_json(orient='records', lines=True))\"",
                 "jsonl"},
        ToolCase{"Sqlite3Csv", "sqlite3", "csv",
                 "sqlite3 :memory: -cmd '.import --csv /dev/stdin songs' -cmd '.headers on' "
                 "-cmd '.mode csv' 'select * from songs'",
                 "csv"},
        ToolCase{"Sqlite3Json", "sqlite3", "csv",
                 "sqlite3 :memory: -cmd '.import --csv /dev/stdin songs' -cmd '.mode json' "
                 "'select * from songs'",
                 "jsonl"},
        ToolCase{"JqLines", "jq", "jsonl", "jq -c .", "jsonl"},
        ToolCase{"JqSlurpedArray", "jq", "jsonl", "jq -s .", "jsonl"},
        ToolCase{"MillerCsv", "mlr", "csv", "mlr --csv cat", "csv"},
        // Miller writes a title of digits as a JSON number.
        ToolCase{"MillerCsvToJson", "mlr", "csv", "mlr --icsv --ojson cat", "jsonl"},
        ToolCase{"MillerCsvToJsonLines", "mlr", "csv", "mlr --icsv --ojsonl cat", "jsonl"},
        ToolCase{"MillerJsonLines", "mlr", "jsonl", "mlr --ijsonl --ojsonl cat", "jsonl"},
        ToolCase{"CsvkitFormat", "csvformat", "csv", "csvformat", "csv"},
        ToolCase{"CsvkitCut", "csvcut", "csv", "csvcut -c lyrics,title,level,clue", "csv"},
        // csvjson writes a number column as 1.0, with -I as "1"; --blanks
        // keeps "null" and empty texts as they are.
        ToolCase{"CsvkitJson", "csvjson", "csv", "csvjson --blanks", "jsonl"},
        ToolCase{"CsvkitJsonAsText", "csvjson", "csv", "csvjson -I --blanks", "jsonl"},
        ToolCase{"CsvkitJsonStream", "csvjson", "csv", "csvjson --blanks --stream", "jsonl"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A tool's JSON saved under a .json name is read as JSON without --format.
TEST(ToolFileTest, JsonFileOfAToolIsReadByItsName) {
  ExpectTool("csvjson");
  TempDir dir;
  const std::string original = MakeFixture(dir);
  ProcessPipeline pipeline(
      dir.Path(), {{kQuavsongs, "export"}, {"/bin/sh", "-c", "csvjson --blanks > songs.json"}});
  ASSERT_TRUE(pipeline.Wait());
  ASSERT_EQ(pipeline.Status(1), 0) << pipeline.Errors(1);
  const RunResult run =
      RunQuavsongs(dir.Path(), {"import", "--replace", "--no-backup", "songs.json"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(SongFileBytes(dir) == original);
}

struct BrokenCase {
  const char* name;
  const char* tool;
  std::vector<std::string> middle;  // the stage between export and import
  const char* from;
  const char* to;
  const char* problem;  // the import's first line
};
void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.name; }

class BrokenPipelineTest : public ::testing::TestWithParam<BrokenCase> {};

// The step in the middle fails and gives no songs: the replace is refused,
// SONGS.DAT and every other file stay as they were.
TEST_P(BrokenPipelineTest, IsRefusedAndChangesNothing) {
  const BrokenCase& c = GetParam();
  ExpectTool(c.tool);
  TempDir dir;
  const std::string original = MakeFixture(dir);
  ProcessPipeline pipeline(dir.Path(),
                           {{kQuavsongs, "export", "--format", c.from},
                            c.middle,
                            {kQuavsongs, "import", "--replace", "--format", c.to, "-"}});
  ASSERT_TRUE(pipeline.Wait());
  EXPECT_NE(pipeline.Status(1), 0) << "the broken step succeeded";
  EXPECT_EQ(pipeline.Status(2), 1);
  EXPECT_EQ(pipeline.Output(), "");
  EXPECT_EQ(pipeline.Errors(2), std::string("quavsongs: (standard input)") + c.problem +
                                    "\nquavsongs: nothing changed; SONGS.DAT holds " +
                                    Songs(SongsIn(original)) + "\n");
  EXPECT_TRUE(SongFileBytes(dir) == original);
  EXPECT_FALSE(std::filesystem::exists(dir / "SONGS.BAK"));
}

const char kNoSongs[] =
    ": no songs to import, and --replace would leave SONGS.DAT with none (--allow-empty does that)";

INSTANTIATE_TEST_SUITE_P(
    Pipelines, BrokenPipelineTest,
    ::testing::Values(
        // The `end` of the if left out: jq stops before reading a line.
        BrokenCase{"JqProgramThatDoesNotCompile",
                   "jq",
                   {"/usr/bin/jq", "-c", "if .level == 1 then .level = 2 else . "},
                   "jsonl",
                   "jsonl",
                   kNoSongs},
        BrokenCase{
            "MisspeltCommand", "jq", {"/usr/bin/jqq", "-c", "."}, "jsonl", "jsonl", kNoSongs},
        // A filter that keeps no row: csvkit still writes the header row.
        BrokenCase{"FilterKeepsNoRow",
                   "csvgrep",
                   {"/bin/sh", "-c", "csvgrep -c title -m 'no such title' && false"},
                   "csv",
                   "csv",
                   kNoSongs},
        // Miller writes nothing at all, not even the header row.
        BrokenCase{"MillerFilterKeepsNoRow",
                   "mlr",
                   {"/bin/sh", "-c", "mlr --csv filter false && false"},
                   "csv",
                   "csv",
                   ":1: no header row naming the columns"}),
    [](const auto& instance) { return std::string(instance.param.name); });

// A jq error on one row drops that song, and jq 1.6 still ends with status
// 0: nothing tells the import. The replace goes ahead, says how many songs
// it replaced with how many, and the old file is kept, so one command puts
// it back.
TEST(BrokenPipelineTest, ARowDroppedOnTheWayIsCountedAndTheOldFileKept) {
  ExpectTool("jq");
  TempDir dir;
  const std::string original = MakeFixture(dir);
  const std::int64_t songs = SongsIn(original);
  ProcessPipeline pipeline(
      dir.Path(), {{kQuavsongs, "export", "--format", "jsonl"},
                   {"/usr/bin/jq", "-c", "if .title == \"TRUE\" then error(\"boom\") else . end"},
                   {kQuavsongs, "import", "--replace", "--format", "jsonl", "-"}});
  ASSERT_TRUE(pipeline.Wait());
  EXPECT_NE(pipeline.Errors(1).find("boom"), std::string::npos) << pipeline.Errors(1);
  EXPECT_EQ(pipeline.Status(2), 0) << pipeline.Errors(2);
  EXPECT_EQ(pipeline.Output(),
            "replaced " + Songs(songs) + " with " + std::to_string(songs - 1) +
                "; SONGS.DAT now holds " + Songs(songs - 1) +
                "\nthe old file is kept as SONGS.BAK; to go back: mv SONGS.BAK SONGS.DAT\n");
  EXPECT_EQ(SongsIn(SongFileBytes(dir)), songs - 1);
  std::filesystem::rename(dir / "SONGS.BAK", dir / "SONGS.DAT");
  EXPECT_TRUE(SongFileBytes(dir) == original);
}

}  // namespace
}  // namespace quav::test
