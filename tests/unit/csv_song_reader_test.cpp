/*
 * Feeds CSV text held in memory to the song reader through ReadAllSongs and compares the songs and
 * problems that come back with literal expectations. Two table-driven suites carry most of it: one
 * for input that must give songs and no problem, one for input that must give exact problem texts
 * while the sound rows still come through. The single tests after them cover lossy conversion,
 * size limits, other delimiters and files that are not comma-separated text at all. Problem texts
 * are compared word for word, so rewording a message in the reader means changing it here too.
 */
#include "interchange/csv_song_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/song_input_reading.h"

namespace quav {
namespace {

using test::ReadAllSongs;
using test::ReadOutcome;

struct AcceptCase {
  // Becomes the test's name suffix, so it has to be unique within the table and made of letters,
  // digits and underscores, or GoogleTest rejects it.
  const char* name;
  std::string csv;
  std::vector<SongInput> songs;
};

class CsvAcceptTest : public testing::TestWithParam<AcceptCase> {};

// Read whole and a byte at a time, so no form depends on where the source's
// reads happen to end.
TEST_P(CsvAcceptTest, ReadsTheSongs) {
  // The cast of -1 gives the largest size_t, so the whole input fits in one chunk. A chunk of 1
  // puts a read boundary inside each CRLF, doubled quote, byte order mark and multi-byte UTF-8
  // character, which the reader must carry over from one read to the next.
  for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t{1}}) {
    ReadOutcome outcome = ReadAllSongs(ExportFormat::kCsv, GetParam().csv, {}, chunk);
    // Checked as well as the songs, since a reader could return the right songs and still complain
    // about a row.
    EXPECT_EQ(outcome.problems, std::vector<InputProblem>{}) << "chunk " << chunk;
    EXPECT_EQ(outcome.songs, GetParam().songs) << "chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CsvAcceptTest,
    testing::Values(
        AcceptCase{"ExportForm",
                   "number,level,title,clue,lyrics\r\n1,2,Title,Clue,Lyrics\r\n2,5,B,,\r\n",
                   {{2, '2', "Title", "Clue", "Lyrics"}, {3, '5', "B", "", ""}}},
        AcceptCase{"LfLineEnds",
                   "title,level\nA,1\nB,3\n",
                   {{2, '1', "A", "", ""}, {3, '3', "B", "", ""}}},
        AcceptCase{"NoFinalLineEnd", "title,level\r\nA,1", {{2, '1', "A", "", ""}}},
        AcceptCase{"HeaderOnly", "number,level,title,clue,lyrics\r\n", {}},
        AcceptCase{"ColumnsReorderedAnyCase",
                   "Lyrics,CLUE,level,Title\nl,c,4,t\n",
                   {{2, '4', "t", "c", "l"}}},
        AcceptCase{"OptionalColumnsAbsent",
                   "level,title\n2,Only title\n",
                   {{2, '2', "Only title", "", ""}}},
        AcceptCase{"NumberIgnored",
                   "number,title,level\nnot a number,A,1\n,B,2\n",
                   {{2, '1', "A", "", ""}, {3, '2', "B", "", ""}}},
        AcceptCase{"QuotedCommaAndDoubledQuotes",
                   "title,level,clue\n\"a, \"\"b\"\"\",3,\"\"\"\"\n",
                   {{2, '3', "a, \"b\"", "\"", ""}}},
        AcceptCase{"EmptyQuotedAndTrailingEmptyField",
                   "title,level,clue\n\"\",1,\n",
                   {{2, '1', "", "", ""}}},
        // Line ends inside quotes are data, and count as lines of the file.
        AcceptCase{"EmbeddedLineEnds",
                   "title,level,lyrics\n\"a\r\nb\",1,\"x\ny\"\n\"p\rq\",2,\n",
                   {{2, '1', "a\r\nb", "", "x\ny"}, {5, '2', "p\rq", "", ""}}},
        AcceptCase{"ByteOrderMark", "\xef\xbb\xbftitle,level\nA,1\n", {{2, '1', "A", "", ""}}},
        AcceptCase{"EmptyLinesSkipped",
                   "\ntitle,level\n\nA,1\r\n\r\nB,2\n\n",
                   {{4, '1', "A", "", ""}, {6, '2', "B", "", ""}}},
        AcceptCase{"LevelNames",
                   "level,title\nBeginner,a\nintermediate,b\nADVANCED,c\nExPeRt,d\nbonus,e\n",
                   {{2, '1', "a", "", ""},
                    {3, '2', "b", "", ""},
                    {4, '3', "c", "", ""},
                    {5, '4', "d", "", ""},
                    {6, '5', "e", "", ""}}},
        AcceptCase{"BlanksKept", "title,level,clue\n\" A \",1, b \n", {{2, '1', " A ", " b ", ""}}},
        AcceptCase{"Utf8ToCp437",
                   "title,level,clue\nCaf\xc3\xa9 \xe2\x98\xba,1,a\xe2\x90\x80"
                   "b\tc\n",
                   {{2, '1', "Caf\x82 \x01", std::string("a\0b\tc", 5), ""}}},
        AcceptCase{
            "LongestTexts",
            "title,level,clue,lyrics\n" + std::string(75, 't') + ",1," +
                [] {
                  // Built in a loop because std::string's repeat constructor takes a single char
                  // and this character is two bytes in UTF-8.
                  std::string e;
                  // After 160 rounds the clue is 320 bytes but 160 characters, and it must be
                  // accepted: the limit applies to characters, not to UTF-8 bytes. Each one is
                  // expected as the single CP437 byte 0x82.
                  for (int i = 0; i < 160; ++i) e += "\xc3\xa9";
                  return e;
                }() +
                "," + std::string(160, 'l') + "\n",
            {{2, '1', std::string(75, 't'), std::string(160, '\x82'), std::string(160, 'l')}}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// One input with the problems it must give and the rows that must survive them. Both lists are
// compared whole, so an additional problem or an additional accepted row fails the case too.
struct RejectCase {
  const char* name;
  std::string csv;
  // In the order reported, each with the line its row starts on. Within a row the level comes
  // first, then title, clue and lyrics: EveryProblemOfARow expects the level's problem ahead of
  // the title's although title is the first column.
  std::vector<InputProblem> problems;
  std::vector<std::int64_t> songLines;  // the rows still accepted
};

// A separate fixture type, because a parameterised suite is bound to one parameter type and these
// cases carry problems instead of songs.
class CsvRejectTest : public testing::TestWithParam<RejectCase> {};

TEST_P(CsvRejectTest, NamesTheLineAndTheProblem) {
  // Both chunk sizes again, here so that the problem, its line and the point where reading resumes
  // do not depend on how the input is split.
  for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t{1}}) {
    ReadOutcome outcome = ReadAllSongs(ExportFormat::kCsv, GetParam().csv, {}, chunk);
    EXPECT_EQ(outcome.problems, GetParam().problems) << "chunk " << chunk;
    // Only line numbers are kept from the accepted songs; they are enough to show that the reader
    // picked up again at the right row after a bad one.
    std::vector<std::int64_t> lines;
    for (const SongInput& song : outcome.songs) lines.push_back(song.line);
    EXPECT_EQ(lines, GetParam().songLines) << "chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CsvRejectTest,
    testing::Values(
        RejectCase{
            "LevelOutOfRange",
            "title,level\nA,7\nB,1\n",
            {{2, "level \"7\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {3}},
        RejectCase{
            "LevelNotTrimmed",
            "title,level\nA, 1\n",
            {{2, "level \" 1\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {}},
        RejectCase{
            "LevelEmpty",
            "title,level\nA,\n",
            {{2, "level \"\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {}},
        RejectCase{"LevelNameMisspelt",
                   "title,level\nA,Beginners\n",
                   {{2,
                     "level \"Beginners\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert "
                     "or Bonus"}},
                   {}},
        RejectCase{"LevelQuotedSafely",
                   "title,level\nA,\x1b[2J\n",
                   {{2,
                     "level \"\\x1b[2J\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert "
                     "or Bonus"}},
                   {}},
        RejectCase{"TitleTooLong",
                   "title,level\n" + std::string(76, 'x') + ",1\n",
                   {{2, "title is 76 characters, at most 75"}},
                   {}},
        RejectCase{"ClueTooLong",
                   "title,level,clue\nA,1," + std::string(161, 'x') + "\n",
                   {{2, "clue is 161 characters, at most 160"}},
                   {}},
        RejectCase{"LyricsTooLong",
                   "title,level,lyrics\nA,1," + std::string(161, 'x') + "\n",
                   {{2, "lyrics is 161 characters, at most 160"}},
                   {}},
        RejectCase{"NoCp437Form",
                   "title,level\nPrice \xe2\x82\xac,1\n",
                   {{2,
                     "title: character 7 \"\xe2\x82\xac\" (U+20AC) has no CP437 form (--lossy "
                     "stores a plain look-alike, or ?)"}},
                   {}},
        RejectCase{"InvalidUtf8",
                   "title,level,clue\nA,1,\xff\n",
                   {{2,
                     "clue: invalid UTF-8 at character 1 (byte 0xFF); save the file as UTF-8, or "
                     "name its encoding with --encoding"}},
                   {}},
        RejectCase{
            "EveryProblemOfARow",
            "title,level,clue,lyrics\n" + std::string(80, 'x') + ",9,\xc3,\xe2\x82\xac\n",
            {{2, "level \"9\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"},
             {2, "title is 80 characters, at most 75"},
             {2,
              "clue: invalid UTF-8 at character 1 (byte 0xC3); save the file as UTF-8, or name its "
              "encoding with --encoding"},
             {2,
              "lyrics: character 1 \"\xe2\x82\xac\" (U+20AC) has no CP437 form (--lossy stores a "
              "plain look-alike, or ?)"}},
            {}},
        RejectCase{"TooFewFields",
                   "title,level,clue\nA,1\nB,2,c\n",
                   {{2, "too few fields (2, expected 3)"}},
                   {3}},
        RejectCase{"TooManyFields",
                   "title,level\nA,1,x,y\n",
                   {{2, "too many fields (4, expected 2)"}},
                   {}},
        RejectCase{"QuoteInsideUnquotedField",
                   "title,level\nA\"b,1\nB,2\n",
                   {{2, "quote inside an unquoted field"}},
                   {3}},
        RejectCase{"TextAfterClosingQuote",
                   "title,level\n\"A\"x,1\nB,2\n",
                   {{2, "text after a closing quote"}},
                   {3}},
        RejectCase{"CarriageReturnOutsideQuotes",
                   "title,level\nA\r,1\nB,2\r\n",
                   {{2, "carriage return outside quotes"}},
                   {3}},
        RejectCase{"UnterminatedQuote",
                   "title,level\nB,2\n\"A,1\nC,3\n",
                   {{3, "unterminated quoted field"}},
                   {2}},
        // The row starts on line 2; its quoted field's line ends count.
        RejectCase{
            "LinesCountedInsideQuotes",
            "title,level\n\"a\nb\nc\",9\nX,1\n\"y\",0\n",
            {{2, "level \"9\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"},
             {6, "level \"0\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {5}},
        RejectCase{"MalformedThenNextLine",
                   "title,level\n\"a\nb\"x,1\nC,2\n",
                   {{2, "text after a closing quote"}},
                   {4}},
        RejectCase{"UnknownColumn",
                   "title,level,artist\nA,1,x\n",
                   {{1, "unknown column \"artist\" (--ignore-column \"artist\" skips it)"}},
                   {}},
        RejectCase{"DuplicateColumn",
                   "title,level,Title\nA,1,B\n",
                   {{1, "duplicate column \"Title\""}},
                   {}},
        RejectCase{"MissingLevel", "title,clue\nA,c\n", {{1, "missing column \"level\""}}, {}},
        RejectCase{"MissingBoth",
                   "\xef\xbb\xbf"
                   "clue\n",
                   {{1, "missing column \"level\""}, {1, "missing column \"title\""}},
                   {}},
        RejectCase{"HeaderAfterEmptyLines",
                   "\n\ntitle,level,x y\n",
                   {{3, "unknown column \"x y\" (--ignore-column \"x y\" skips it)"}},
                   {}},
        RejectCase{
            "MalformedHeader", "\"title,level\nA,1\n", {{1, "unterminated quoted field"}}, {}},
        RejectCase{"EmptyInput", "", {{1, "no header row naming the columns"}}, {}},
        RejectCase{"OnlyEmptyLines", "\n\r\n", {{3, "no header row naming the columns"}}, {}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// The substitution is per character, not per byte: the three-byte euro sign and the four-byte
// musical note each become one question mark. A character that has a CP437 form keeps it under
// lossy too, so the last one is still 0x82.
TEST(CsvSongReaderTest, LossyStoresQuestionMark) {
  ReadOutcome outcome =
      ReadAllSongs(ExportFormat::kCsv, "title,level\n\xe2\x82\xac \xf0\x9f\x8e\xb5 \xc3\xa9,1\n",
                   {.lossy = true, .delimiter = std::nullopt});
  // With lossy set, a replaced character is not a problem; NoCp437Form has the same euro sign
  // refused without it.
  EXPECT_EQ(outcome.problems, std::vector<InputProblem>{});
  EXPECT_EQ(outcome.songs, (std::vector<SongInput>{{2, '1', "? ? \x82", "", ""}}));
}

// A field far past any capacity is still reported by its field, without the
// reader keeping all of it.
TEST(CsvSongReaderTest, HugeFieldIsReportedNotKept) {
  // The quoted title is 200000 bytes, well beyond the 65536 named in the message. The row after it
  // checks that the reader finds the closing quote and the end of the row although it has stopped
  // keeping the text.
  std::string csv = "title,level\n\"" + std::string(200000, 'x') + "\",1\nB,2\n";
  ReadOutcome outcome = ReadAllSongs(ExportFormat::kCsv, csv);
  // The message gives the byte bound where TitleTooLong gives an exact count of 76 characters.
  EXPECT_EQ(outcome.problems,
            (std::vector<InputProblem>{{2, "title is over 65536 bytes, at most 75 characters"}}));
  // ASSERT, not EXPECT, because the next line indexes the vector and must not run when it is
  // empty.
  ASSERT_EQ(outcome.songs.size(), 1u);
  EXPECT_EQ(outcome.songs[0].line, 3);
}

// A header with far too many columns must give a bounded list of problems, not one for each
// surplus column.
TEST(CsvSongReaderTest, TooManyColumnsInHeader) {
  std::string header = "title,level";
  // Two columns plus 40 repeats make 42, the number expected in the last message.
  for (int i = 0; i < 40; ++i) header += ",level";
  ReadOutcome outcome = ReadAllSongs(ExportFormat::kCsv, header + "\n");
  // The 30 duplicates are columns 3 to 32, so 32 columns are kept and the last 10 get no message
  // of their own. The ASSERT guards the indexing below.
  ASSERT_EQ(outcome.problems.size(), 31u);  // 30 kept duplicates, then the count
  EXPECT_EQ(outcome.problems[0], (InputProblem{1, "duplicate column \"level\""}));
  // The total still includes the columns beyond the 32 kept: 42, not 32.
  EXPECT_EQ(outcome.problems.back(), (InputProblem{1, "too many columns (42)"}));
}

}  // namespace
}  // namespace quav

namespace quav {
namespace {

// --delimiter: fields split by ';' or a tab, quoted as with a comma; a
// comma is then plain text.
TEST(CsvSongReaderTest, OtherDelimiters) {
  // In the first case the quoted "a; b" keeps its semicolon while the unquoted x, y stays one
  // field, and the last row's trailing semicolon yields an empty clue. The tab case does the same
  // with a quoted tab. The ',' case checks that naming the default explicitly changes nothing.
  struct Case {
    char delimiter;
    std::string csv;
    std::vector<SongInput> songs;
  } cases[] = {
      {';',
       "\"title\";\"level\";clue\r\n\"a; b\";1;x, y\r\nc;\"2\";\r\n",
       {{2, '1', "a; b", "x, y", ""}, {3, '2', "c", "", ""}}},
      {'\t', "title\tlevel\tlyrics\n\"a\tb\"\t3\tla, la\n", {{2, '3', "a\tb", "", "la, la"}}},
      {',', "title,level\nA,1\n", {{2, '1', "A", "", ""}}},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t{1}}) {
      ReadOutcome outcome =
          ReadAllSongs(ExportFormat::kCsv, c.csv, {.delimiter = c.delimiter}, chunk);
      // These cases have no name, so the CSV text itself identifies the one that failed.
      EXPECT_EQ(outcome.problems, std::vector<InputProblem>{}) << c.csv;
      EXPECT_EQ(outcome.songs, c.songs) << c.csv;
    }
  }
}

// A header row split by another delimiter than the one in use is named,
// with the option that reads it; a file that is not text says what it is.
TEST(CsvSongReaderTest, WrongDelimiterAndForeignFilesAreNamed) {
  // The advice that ends both the UTF-16 and the ZIP messages, held once so that the expectations
  // cannot drift apart.
  const std::string saveAs =
      "save it as CSV UTF-8 (LibreOffice Calc: File, Save As, file type Text CSV, character set "
      "Unicode (UTF-8); Excel: File, Save As, CSV UTF-8 (Comma delimited))";
  struct Case {
    const char* name;
    // nullopt stands for no --delimiter given; the reader then splits by a comma, as the "not ','"
    // in the expected texts shows. The ZIP case sets ';' to check that a foreign file is
    // recognised whatever the delimiter.
    std::optional<char> delimiter;
    // The UTF-16 and ZIP inputs contain zero bytes, so they are built with explicit lengths of 6
    // and 8; without them the string would stop at the first zero.
    std::string csv;
    std::string problem;
  } cases[] = {
      {"semicolons", std::nullopt, "\"number\";\"level\";\"title\"\n1;2;\"A\"\n",
       "the header row is split by ';', not ','; give --delimiter ';'"},
      {"semicolons after a BOM", std::nullopt, "\xef\xbb\xbftitle;level\nA;1\n",
       "the header row is split by ';', not ','; give --delimiter ';'"},
      {"tabs", std::nullopt, "title\tlevel\nA\t1\n",
       "the header row is split by tabs, not ','; give --delimiter tab"},
      {"commas for ;", ';', "title,level\nA,1\n",
       "the header row is split by ',', not ';'; give --delimiter ','"},
      {"UTF-16 LE", std::nullopt, std::string("\xff\xfet\0i\0", 6),
       "the file is UTF-16 text (it starts with a UTF-16 byte order mark), not UTF-8; " + saveAs},
      {"UTF-16 BE", std::nullopt, std::string("\xfe\xff\0t\0i", 6),
       "the file is UTF-16 text (it starts with a UTF-16 byte order mark), not UTF-8; " + saveAs},
      {"ZIP", ';', std::string("PK\x03\x04\x14\0\0\0", 8),
       "the file is a ZIP archive, such as a spreadsheet saved as .xlsx or .ods, not text; " +
           saveAs},
  };
  for (const Case& c : cases) {
    ReadOutcome outcome = ReadAllSongs(ExportFormat::kCsv, c.csv, {.delimiter = c.delimiter});
    EXPECT_EQ(outcome.problems, (std::vector<InputProblem>{{1, c.problem}})) << c.name;
    EXPECT_TRUE(outcome.songs.empty()) << c.name;
  }
  // A one-column header has no delimiter at all: that is a missing column.
  EXPECT_EQ(ReadAllSongs(ExportFormat::kCsv, "title\nA\n").problems,
            (std::vector<InputProblem>{{1, "missing column \"level\""}}));
  // The JSON reader knows them too.
  EXPECT_EQ(ReadAllSongs(ExportFormat::kJsonl, std::string("PK\x03\x04", 4)).problems.size(), 1u);
}

}  // namespace
}  // namespace quav
