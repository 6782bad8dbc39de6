/*
 * Feeds JSON Lines and JSON array texts through the shared ReadAllSongs helper and compares the
 * songs and problems that come back with tables of expected results. One table holds input that
 * must be read without a problem, the other input that must be refused with exact messages and
 * line numbers. Both tables run each text at two chunk sizes, so a result may not depend on where
 * the input is split. A last test sets the lossy option, which the tables leave at its default,
 * and contrasts it with the strict reading.
 */
#include "interchange/jsonl_song_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/song_input_reading.h"

namespace quav {
namespace {

using test::ReadAllSongs;
using test::ReadOutcome;

// One input that must give no problem at all, with the songs expected from it in order. A text
// that should yield some songs and some problems belongs in RejectCase instead.
struct AcceptCase {
  // Becomes the end of the test's name through the generator lambda, so it has to be unique in its
  // table and hold only letters, digits and underscores, as GoogleTest demands.
  const char* name;
  std::string jsonl;
  std::vector<SongInput> songs;
};

class JsonlAcceptTest : public testing::TestWithParam<AcceptCase> {};

// Compares whole SongInput values, line included, so a reader that gets the texts right but
// miscounts blank lines still fails.
TEST_P(JsonlAcceptTest, ReadsTheSongs) {
  // The cast of -1 gives the largest size_t, more than a text can hold, so nothing is split; a
  // chunk of 1 splits everywhere, inside escapes, UTF-8 sequences, numbers and CRLF pairs. State
  // the reader must carry from one piece to the next is tested only by the second run.
  for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t{1}}) {
    ReadOutcome outcome = ReadAllSongs(ExportFormat::kJsonl, GetParam().jsonl, {}, chunk);
    // EXPECT rather than ASSERT lets the songs and the other chunk size be checked after a
    // mismatch; the chunk in the message tells a parsing error from one in joining pieces.
    EXPECT_EQ(outcome.problems, std::vector<InputProblem>{}) << "chunk " << chunk;
    EXPECT_EQ(outcome.songs, GetParam().songs) << "chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, JsonlAcceptTest,
    testing::Values(
        AcceptCase{"ExportForm",
                   "{\"number\":1,\"level\":2,\"title\":\"T\",\"clue\":\"C\",\"lyrics\":\"L\"}\n"
                   "{\"number\":2,\"level\":5,\"title\":\"B\",\"clue\":\"\",\"lyrics\":\"\"}\n",
                   {{1, '2', "T", "C", "L"}, {2, '5', "B", "", ""}}},
        AcceptCase{"Empty", "", {}},
        AcceptCase{"BlanksAndCrlf",
                   " { \"title\" :\t\"A\" , \"level\" : \"expert\" } \r\n",
                   {{1, '4', "A", "", ""}}},
        AcceptCase{"BlankLinesSkipped",
                   "\n  \t\r\n{\"title\":\"A\",\"level\":1}\n\n{\"title\":\"B\",\"level\":2}",
                   {{3, '1', "A", "", ""}, {5, '2', "B", "", ""}}},
        AcceptCase{"ByteOrderMark",
                   "\xef\xbb\xbf{\"title\":\"A\",\"level\":1}\n",
                   {{1, '1', "A", "", ""}}},
        AcceptCase{
            "KeysInAnyOrder",
            "{\"lyrics\":\"l\",\"clue\":\"c\",\"number\":-12.5e+3,\"title\":\"t\",\"level\":3}\n",
            {{1, '3', "t", "c", "l"}}},
        AcceptCase{"NumberForms",
                   "{\"number\":-0,\"title\":\"a\",\"level\":1}\n{\"number\":0E-2,\"title\":\"b\","
                   "\"level\":1}\n"
                   "{\"number\":1.25,\"title\":\"c\",\"level\":1}\n",
                   {{1, '1', "a", "", ""}, {2, '1', "b", "", ""}, {3, '1', "c", "", ""}}},
        AcceptCase{"LevelAsStringAndName",
                   "{\"title\":\"a\",\"level\":\"3\"}\n{\"title\":\"b\",\"level\":\"bonus\"}\n"
                   "{\"title\":\"c\",\"level\":\"Beginner\"}\n",
                   {{1, '3', "a", "", ""}, {2, '5', "b", "", ""}, {3, '1', "c", "", ""}}},
        AcceptCase{"SimpleEscapes",
                   "{\"title\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\",\"level\":1}\n",
                   {{1, '1', "a\"b\\c/d\b\f\n\r\t", "", ""}}},
        AcceptCase{"UnicodeEscapes",
                   "{\"title\":\"\\u00e9\\u00E9\\u2400\\u263a\\u0000\\u0041\",\"level\":1}\n",
                   {{1, '1', std::string("\x82\x82\0\x01\0A", 6), "", ""}}},
        AcceptCase{"RawUtf8AndDelete",
                   "{\"title\":\"caf\xc3\xa9 \xe2\x99\xaa\x7f\",\"level\":1}\n",
                   {{1, '1', "caf\x82 \x0d\x7f", "", ""}}},
        AcceptCase{"BlanksKept",
                   "{\"title\":\"  a \",\"level\":1,\"clue\":\" \"}\n",
                   {{1, '1', "  a ", " ", ""}}},
        // What tools write: a float column's whole numbers, a number key of
        // any kind, null for an empty cell, a number where a text was.
        AcceptCase{"WholeNumbersWithFractionOrExponent",
                   "{\"title\":\"a\",\"level\":1.0}\n{\"title\":\"b\",\"level\":2e0}\n"
                   "{\"title\":\"c\",\"level\":30E-1}\n{\"title\":\"d\",\"level\":0.5e1}\n"
                   "{\"title\":\"e\",\"level\":\"4.00\"}\n",
                   {{1, '1', "a", "", ""},
                    {2, '2', "b", "", ""},
                    {3, '3', "c", "", ""},
                    {4, '5', "d", "", ""},
                    {5, '4', "e", "", ""}}},
        AcceptCase{"NumberIgnoredWhateverItHolds",
                   "{\"number\":\"1\",\"title\":\"a\",\"level\":1}\n"
                   "{\"number\":null,\"title\":\"b\",\"level\":1}\n"
                   "{\"number\":[1,{\"x\":true}],\"title\":\"c\",\"level\":1}\n",
                   {{1, '1', "a", "", ""}, {2, '1', "b", "", ""}, {3, '1', "c", "", ""}}},
        AcceptCase{"NullClueAndLyricsAreEmpty",
                   "{\"title\":\"a\",\"level\":1,\"clue\":null,\"lyrics\":null}\n",
                   {{1, '1', "a", "", ""}}},
        AcceptCase{"NumbersAsTextExactlyAsWritten",
                   "{\"title\":1999,\"level\":1,\"clue\":-5,\"lyrics\":1.50e+3}\n",
                   {{1, '1', "1999", "-5", "1.50e+3"}}},
        // sqlite3's .mode json: one array, an element a line.
        AcceptCase{"ArrayAnElementALine",
                   "[{\"number\":1,\"level\":2,\"title\":\"T\",\"clue\":\"C\",\"lyrics\":\"L\"},\n"
                   "{\"number\":2,\"level\":5,\"title\":\"B\",\"clue\":\"\",\"lyrics\":\"\"}]\n",
                   {{1, '2', "T", "C", "L"}, {2, '5', "B", "", ""}}},
        // pandas' orient="records": all on one line; jq's pretty form.
        AcceptCase{"ArrayOnOneLine",
                   "[{\"title\":\"a\",\"level\":1},{\"title\":\"b\",\"level\":2}]",
                   {{1, '1', "a", "", ""}, {1, '2', "b", "", ""}}},
        AcceptCase{"ArrayPretty",
                   "\xef\xbb\xbf\n[\n  {\n    \"title\": \"a\",\r\n    \"level\": 1\n  },\n  "
                   "{\"title\": \"b\", "
                   "\"level\": 3}\n]\n\n",
                   {{3, '1', "a", "", ""}, {7, '3', "b", "", ""}}},
        AcceptCase{"EmptyArray", " [ ]\n", {}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// One input with at least one problem, and what must survive it. Good songs around a bad one are
// still delivered, so both lists are needed to describe the outcome.
struct RejectCase {
  const char* name;
  std::string jsonl;
  // Compared in order and word for word, so rewording a message in the reader means changing it
  // here too. The order is not that of the keys in the text: EveryProblemOfALine has level, title,
  // artist, but the unknown key comes first, then level, then title. EmptyObject likewise expects
  // the missing level before the missing title.
  std::vector<InputProblem> problems;
  std::vector<std::int64_t> songLines;
};

class JsonlRejectTest : public testing::TestWithParam<RejectCase> {};

// Runs a text at both chunk sizes, as the accepting test does, so the columns in the messages must
// also count across pieces rather than within one.
TEST_P(JsonlRejectTest, NamesTheLineAndTheProblem) {
  for (std::size_t chunk : {static_cast<std::size_t>(-1), std::size_t{1}}) {
    ReadOutcome outcome = ReadAllSongs(ExportFormat::kJsonl, GetParam().jsonl, {}, chunk);
    EXPECT_EQ(outcome.problems, GetParam().problems) << "chunk " << chunk;
    // Only the lines are gathered from the songs, since their contents are the accepting table's
    // concern; this shows which ones were kept and that reading resumed at the right line.
    std::vector<std::int64_t> lines;
    for (const SongInput& song : outcome.songs) lines.push_back(song.line);
    EXPECT_EQ(lines, GetParam().songLines) << "chunk " << chunk;
  }
}

const std::string kNext = "{\"title\":\"N\",\"level\":1}\n";

// Columns count from 1 and point at the offending character, or just past the end when something
// is absent: the object in ObjectCutShort has 22 characters, so its fault is at 23. A lone
// surrogate is reported at its backslash, column 11, but a bad hex digit at the digit itself,
// column 15. In NestedTooDeeply the brackets start at column 6, so column 70 is the 65th: 64 are
// let through. Malformed JSON gives one problem for its line, whereas well-formed objects with
// wrong values report each problem found.
INSTANTIATE_TEST_SUITE_P(
    Inputs, JsonlRejectTest,
    testing::Values(
        RejectCase{
            "LevelOutOfRange",
            "{\"title\":\"A\",\"level\":7}\n" + kNext,
            {{1, "level \"7\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {2}},
        RejectCase{
            "LevelNotWhole",
            "{\"title\":\"A\",\"level\":2.5}\n",
            {{1, "level \"2.5\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {}},
        RejectCase{
            "LevelWholeButOutOfRange",
            "{\"title\":\"A\",\"level\":6.0}\n",
            {{1, "level \"6.0\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {}},
        RejectCase{"LevelNull",
                   "{\"title\":\"A\",\"level\":null}\n",
                   {{1, "level must be a number or a string"}},
                   {}},
        RejectCase{
            "LevelStringOutOfRange",
            "{\"title\":\"A\",\"level\":\"0\"}\n",
            {{1, "level \"0\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"}},
            {}},
        RejectCase{"LevelWrongType",
                   "{\"title\":\"A\",\"level\":true}\n",
                   {{1, "level must be a number or a string"}},
                   {}},
        RejectCase{"TitleWrongType",
                   "{\"title\":true,\"level\":1}\n",
                   {{1, "title must be a string"}},
                   {}},
        RejectCase{
            "TitleNull", "{\"title\":null,\"level\":1}\n", {{1, "title must be a string"}}, {}},
        RejectCase{"LyricsObject",
                   "{\"title\":\"A\",\"level\":1,\"lyrics\":{}}\n",
                   {{1, "lyrics must be a string"}},
                   {}},
        RejectCase{"UnknownKey",
                   "{\"title\":\"A\",\"level\":1,\"artist\":[1,{\"x\":[]}]}\n",
                   {{1, "unknown key \"artist\" (--ignore-column \"artist\" skips it)"}},
                   {}},
        RejectCase{"DuplicateKey",
                   "{\"title\":\"A\",\"level\":1,\"title\":\"B\"}\n",
                   {{1, "duplicate key \"title\""}},
                   {}},
        RejectCase{"KeysAreExact",
                   "{\"Title\":\"A\",\"level\":1}\n",
                   {{1, "unknown key \"Title\" (--ignore-column \"Title\" skips it)"},
                    {1, "missing key \"title\""}},
                   {}},
        RejectCase{"EmptyObject",
                   "{}\n",
                   {{1, "missing key \"level\""}, {1, "missing key \"title\""}},
                   {}},
        RejectCase{"TitleTooLong",
                   "{\"title\":\"" + std::string(76, 'x') + "\",\"level\":1}\n",
                   {{1, "title is 76 characters, at most 75"}},
                   {}},
        RejectCase{"InvalidUtf8",
                   "{\"title\":\"A\",\"level\":1,\"lyrics\":\"\xc3(\"}\n",
                   {{1,
                     "lyrics: invalid UTF-8 at character 1 (byte 0xC3); save the file as UTF-8, or "
                     "name its encoding with --encoding"}},
                   {}},
        RejectCase{
            "EveryProblemOfALine",
            "{\"level\":9,\"title\":\"\\u20ac\",\"artist\":1}\n",
            {{1, "unknown key \"artist\" (--ignore-column \"artist\" skips it)"},
             {1, "level \"9\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus"},
             {1,
              "title: character 1 \"\xe2\x82\xac\" (U+20AC) has no CP437 form (--lossy stores a "
              "plain look-alike, or ?)"}},
            {}},
        RejectCase{
            "ObjectCutShort",
            "{\"title\":\"A\",\"level\":1\n" + kNext,
            {{1, "malformed JSON at column 23: expected ',' or '}', found the end of the line"}},
            {2}},
        RejectCase{
            "ArrayElementProblems",
            "[{\"title\":\"a\",\"level\":1},\n{\"title\":\"b\",\"level\":9},{\"level\":1}]\n",
            {{2,
              "element 2: level \"9\" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or "
              "Bonus"},
             {2, "element 3: missing key \"title\""}},
            {1}},
        RejectCase{"ArrayElementNotAnObject",
                   "[{\"title\":\"a\",\"level\":1},\n 7]\n",
                   {{2, "element 2: malformed JSON at column 2: expected '{', found '7'"}},
                   {1}},
        RejectCase{
            "ArrayCutShort",
            "[{\"title\":\"a\",\"level\":1},\n",
            {{2,
              "element 2: malformed JSON at column 1: expected '{', found the end of the input"}},
            {1}},
        RejectCase{"ArrayWithoutItsEnd",
                   "[{\"title\":\"a\",\"level\":1}\n",
                   {{2,
                     "element 1: malformed JSON at column 1: expected ',' or ']', found the end of "
                     "the input"}},
                   {1}},
        RejectCase{"TextAfterTheArray",
                   "[]\n{}\n",
                   {{2, "malformed JSON at column 1: text after the array: '{'"}},
                   {}},
        RejectCase{
            "NotAnObject", "1\n", {{1, "malformed JSON at column 1: expected '{', found '1'"}}, {}},
        RejectCase{"TextAfterObject",
                   "{\"title\":\"A\",\"level\":1} x\n",
                   {{1, "malformed JSON at column 25: text after the object: 'x'"}},
                   {}},
        RejectCase{"TwoObjectsOnALine",
                   "{\"title\":\"A\",\"level\":1}{}\n",
                   {{1, "malformed JSON at column 24: text after the object: '{'"}},
                   {}},
        RejectCase{"LoneHighSurrogate",
                   "{\"title\":\"\\ud800\",\"level\":1}\n",
                   {{1, "malformed JSON at column 11: lone surrogate in a \\u escape"}},
                   {}},
        RejectCase{"LoneLowSurrogate",
                   "{\"title\":\"\\udc00\\ud800\",\"level\":1}\n",
                   {{1, "malformed JSON at column 11: lone surrogate in a \\u escape"}},
                   {}},
        RejectCase{"HighSurrogateThenNotLow",
                   "{\"title\":\"\\ud800\\u0041\",\"level\":1}\n",
                   {{1, "malformed JSON at column 11: lone surrogate in a \\u escape"}},
                   {}},
        RejectCase{"BadHexDigit",
                   "{\"title\":\"\\u12G4\",\"level\":1}\n",
                   {{1, "malformed JSON at column 15: \\u needs four hex digits, found 'G'"}},
                   {}},
        RejectCase{"InvalidEscape",
                   "{\"title\":\"\\x\",\"level\":1}\n",
                   {{1, "malformed JSON at column 12: invalid escape: backslash then 'x'"}},
                   {}},
        RejectCase{"RawControlInString",
                   "{\"title\":\"a\tb\",\"level\":1}\n",
                   {{1, "malformed JSON at column 12: control character byte 0x09 in a string"}},
                   {}},
        RejectCase{"LeadingZero",
                   "{\"title\":\"A\",\"level\":01}\n",
                   {{1, "malformed JSON at column 23: expected ',' or '}', found '1'"}},
                   {}},
        RejectCase{"FractionWithoutDigits",
                   "{\"title\":\"A\",\"level\":1.}\n",
                   {{1, "malformed JSON at column 24: expected a digit in a number, found '}'"}},
                   {}},
        RejectCase{"MinusAlone",
                   "{\"title\":\"A\",\"level\":-}\n",
                   {{1, "malformed JSON at column 23: expected a digit in a number, found '}'"}},
                   {}},
        RejectCase{"PlusSign",
                   "{\"title\":\"A\",\"level\":+1}\n",
                   {{1, "malformed JSON at column 22: expected a value, found '+'"}},
                   {}},
        RejectCase{"BadLiteral",
                   "{\"title\":\"A\",\"level\":tru}\n",
                   {{1, "malformed JSON at column 25: invalid literal, expected true"}},
                   {}},
        RejectCase{"TrailingComma",
                   "{\"title\":\"A\",\"level\":1,}\n",
                   {{1, "malformed JSON at column 24: expected a key in quotes, found '}'"}},
                   {}},
        RejectCase{"SingleQuotes",
                   "{'title':'A'}\n",
                   {{1, "malformed JSON at column 2: expected a key in quotes, found '''"}},
                   {}},
        // A line end inside a string ends the line: JSON Lines has no
        // multi-line records, and the next line is read on its own.
        RejectCase{"LineEndInString",
                   "{\"title\":\"A\n\",\"level\":1}\n" + kNext,
                   {{1, "malformed JSON at column 12: unterminated string"},
                    {2, "malformed JSON at column 1: expected '{', found '\"'"}},
                   {3}},
        RejectCase{"UnterminatedAtEnd",
                   "{\"title\":\"A",
                   {{1, "malformed JSON at column 12: unterminated string"}},
                   {}},
        RejectCase{"NestedTooDeeply",
                   "{\"x\":" + std::string(70, '[') + "\n",
                   {{1, "malformed JSON at column 70: values nested too deeply"}},
                   {}},
        RejectCase{"ControlByteOutsideString",
                   "\x01{}\n",
                   {{1, "malformed JSON at column 1: expected '{', found byte 0x01"}},
                   {}}),
    [](const auto& instance) { return std::string(instance.param.name); });

// Reads characters without a CP437 form first with the lossy option and then without it, to show
// that the option alone decides between a stored question mark and a refusal.
TEST(JsonlSongReaderTest, LossyStoresQuestionMark) {
  ReadOutcome outcome = ReadAllSongs(
      ExportFormat::kJsonl, "{\"title\":\"\\ud83c\\udfb5 \xe2\x82\xac \\u00e9\",\"level\":1}\n",
      {.lossy = true, .delimiter = std::nullopt});
  EXPECT_EQ(outcome.problems, std::vector<InputProblem>{});
  // The pair gives one question mark, not two, because it is joined before it is converted. The
  // accented letter has a CP437 form and keeps it, \x82, even in lossy mode.
  EXPECT_EQ(outcome.songs, (std::vector<SongInput>{{1, '1', "? ? \x82", "", ""}}));
  ReadOutcome strict =
      ReadAllSongs(ExportFormat::kJsonl, "{\"title\":\"\\ud83c\\udfb5\",\"level\":1}\n", {});
  // Although the input held escapes, the message shows the character itself as four UTF-8 bytes
  // with its code point, and counts the pair as character 1.
  EXPECT_EQ(strict.problems,
            (std::vector<InputProblem>{{1,
                                        "title: character 1 \"\xf0\x9f\x8e\xb5\" (U+1F3B5) has no "
                                        "CP437 form (--lossy stores a plain look-alike, or ?)"}}));
}

}  // namespace
}  // namespace quav
