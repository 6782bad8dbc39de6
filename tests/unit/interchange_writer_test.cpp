#include <gtest/gtest.h>

#include "platform/text/code_page.h"

#include <string>
#include <tuple>

#include "interchange/csv_writer.h"
#include "interchange/json_writer.h"
#include "interchange/song_export_writer.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"

namespace quav {
namespace {

TEST(CsvWriterTest, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::string field;
    std::string written;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"in side", "in side"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
      {" lead", "\" lead\""},
      {"trail ", "\"trail \""},
      {"\tx", "\"\tx\""},
      {"x\t", "\"x\t\""},
      {" ", "\" \""},
      {"caf\xc3\xa9;'", "caf\xc3\xa9;'"},
  };
  for (const Case& c : cases) {
    std::string out = "<";
    AppendCsvField(out, c.field);
    EXPECT_EQ(out, "<" + c.written) << c.field;
  }
}

// The export's fast writer quotes and escapes each text as the one CSV rule
// and the one JSON escaper do, for every byte at the start, inside and at
// the end of a text.
TEST(SongExportWriterTest, TextsFollowTheOneCsvRuleAndJsonEscaper) {
  const SongExportWriter csv(ExportFormat::kCsv);
  const SongExportWriter jsonl(ExportFormat::kJsonl);
  for (int code = 0; code < 256; ++code) {
    const std::string byte(1, static_cast<char>(code));
    const auto joined = [](std::string_view a, std::string_view b, std::string_view c) {
      std::string text(a);
      text.append(b).append(c);
      return text;
    };
    for (const std::string& text :
         {byte, joined("x", byte, "y"), joined("", byte, "x"), joined("x", byte, ""),
          joined(std::string(20, 'a'), byte, "")}) {
      std::string utf8;
      AppendCp437AsUtf8(utf8, text, NullByte::kSymbol);
      std::string csvRow = "1,1,";
      AppendCsvField(csvRow, utf8);
      csvRow += ",,\r\n";
      std::string written;
      csv.Song(written, 1, '1', text, "", "");
      EXPECT_EQ(written, csvRow) << "byte " << code;
      std::string jsonLine = "{\"number\":1,\"level\":1,\"title\":";
      AppendJsonString(jsonLine, utf8);
      jsonLine += ",\"clue\":\"\",\"lyrics\":\"\"}\n";
      written.clear();
      jsonl.Song(written, 1, '1', text, "", "");
      EXPECT_EQ(written, jsonLine) << "byte " << code;
    }
  }
}

// A record's song, written straight from its scrambled bytes, is what its
// plain texts give, for every byte in a text shorter, as long as and longer
// than a block; the bytes after a text in its field (a comma, a quote, a
// backslash, a control byte, non-ASCII: all written otherwise) are never read
// as part of it, and the number given is the one written.
TEST(SongExportWriterTest, StoredRecordWritesWhatItsTextsGive) {
  const std::string after = std::string(",\"\\\x01\xe9") + std::string(200, ',');
  for (const ExportFormat format : {ExportFormat::kCsv, ExportFormat::kJsonl}) {
    const SongExportWriter plain(format);
    const SongExportWriter stored(format, ScrambleOffset);
    for (const std::size_t length : {1u, 2u, 15u, 16u, 17u, 31u, 33u, 75u}) {
      for (int code = 0; code < 256; ++code) {
        const char byte = static_cast<char>(code);
        // The byte first, last and in the middle of the three texts.
        std::string title(length, 'T');
        title.front() = byte;
        std::string clue(length, 'c');
        clue[length / 2] = byte;
        std::string lyrics(length, 'L');
        lyrics.back() = byte;
        // A few blanks, which quote a text only at its ends.
        if (length > 2) clue[1] = ' ';
        RecordBytes record{};
        record[kLevelOffset] = '3';
        for (const auto& [offset, capacity, text] :
             {std::tuple{kTitleOffset, kTitleCapacity, title},
              std::tuple{kClueOffset, kClueCapacity, clue},
              std::tuple{kLyricsOffset, kLyricsCapacity, lyrics}}) {
          ASSERT_LE(text.size(), capacity);
          record[offset] = static_cast<std::uint8_t>(text.size());
          const std::string field = (text + after).substr(0, capacity);
          ScrambleBytes(field.data(), field.size(), record.data() + offset + 1);
        }
        std::string expected;
        plain.Song(expected, 4321, '3', title, clue, lyrics);
        std::string row(
            SongExportWriter::MostRowBytes(kTitleCapacity + kClueCapacity + kLyricsCapacity), '\0');
        const char* end = stored.Song(row.data(), 4321, record);
        EXPECT_EQ(std::string_view(row.data(), static_cast<std::size_t>(end - row.data())),
                  expected)
            << "length " << length << ", byte " << code;
      }
    }
  }
}

TEST(CsvWriterTest, RowJoinsFieldsAndEndsInCrlf) {
  std::string out;
  AppendCsvRow(out, {"a", "b,c", "", "d"});
  AppendCsvRow(out, {""});
  EXPECT_EQ(out, "a,\"b,c\",,d\r\n\r\n");
}

TEST(JsonWriterTest, EscapesWhatJsonRequiresAndStaysUtf8) {
  struct Case {
    std::string text;
    std::string written;
  } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
      {"/ \x7f caf\xc3\xa9 \xe2\x90\x80", "\"/ \x7f caf\xc3\xa9 \xe2\x90\x80\""},
      {"\xf0\x9f\x8e\xb5", "\"\xf0\x9f\x8e\xb5\""},
      // Bytes of no whole UTF-8 character: a lone Latin-1 byte, a character
      // cut off, an overlong form, a surrogate.
      {"x\xffy", "\"x\xef\xbf\xbdy\""},
      {"\xe2\x99", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.written);
  }
}

TEST(SongExportWriterTest, CsvHeaderAndRows) {
  SongExportWriter writer(ExportFormat::kCsv);
  std::string out;
  writer.Begin(out);
  writer.Song(out, 1, '2', "Caf\x82", "Clue, with comma", "");
  writer.Song(out, 17, '5', " blank", "say \"x\"",
              "a\x01"
              "b");
  EXPECT_EQ(out,
            "number,level,title,clue,lyrics\r\n"
            "1,2,Caf\xc3\xa9,\"Clue, with comma\",\r\n"
            "17,5,\" blank\",\"say \"\"x\"\"\",a\xe2\x98\xba"
            "b\r\n");
}

TEST(SongExportWriterTest, JsonLines) {
  SongExportWriter writer(ExportFormat::kJsonl);
  std::string out;
  writer.Begin(out);
  EXPECT_EQ(out, "");
  writer.Song(out, 1, '2', "T \"q\"", std::string("a\0b", 3), "back\\slash");
  writer.Song(out, 32768, '1', "", "", "");
  EXPECT_EQ(out,
            "{\"number\":1,\"level\":2,\"title\":\"T \\\"q\\\"\",\"clue\":\"a\xe2\x90\x80"
            "b\","
            "\"lyrics\":\"back\\\\slash\"}\n"
            "{\"number\":32768,\"level\":1,\"title\":\"\",\"clue\":\"\",\"lyrics\":\"\"}\n");
}

// Every number is written in decimal, whatever its digits, and below zero
// (a damaged record's stored number).
TEST(SongExportWriterTest, NumbersInDecimal) {
  for (const std::int64_t number :
       {std::int64_t{0}, std::int64_t{7}, std::int64_t{10}, std::int64_t{99}, std::int64_t{100},
        std::int64_t{999}, std::int64_t{1000}, std::int64_t{9999}, std::int64_t{10000},
        std::int64_t{32767}, std::int64_t{32768}, std::int64_t{99999}, std::int64_t{100000},
        std::int64_t{-1}, std::int64_t{-32768}, std::int64_t{1234567890123}}) {
    std::string csv;
    SongExportWriter(ExportFormat::kCsv).Song(csv, number, '1', "t", "", "");
    EXPECT_EQ(csv, std::to_string(number) + ",1,t,,\r\n");
    std::string json;
    SongExportWriter(ExportFormat::kJsonl).Song(json, number, '1', "", "", "");
    EXPECT_EQ(json, "{\"number\":" + std::to_string(number) +
                        ",\"level\":1,\"title\":\"\",\"clue\":\"\",\"lyrics\":\"\"}\n");
  }
}

// A damaged record's level is written as the character it holds, so an
// export shows it rather than hiding or "fixing" it.
TEST(SongExportWriterTest, LevelOutsideOneToFiveIsItsCharacter) {
  struct Case {
    char level;
    std::string csv;
    std::string json;
  } cases[] = {
      {'0', "0", "\"0\""},
      {'6', "6", "\"6\""},
      {'R', "R", "\"R\""},
      {',', "\",\"", "\",\""},
      {' ', "\" \"", "\" \""},
      {'"', "\"\"\"\"", "\"\\\"\""},
      {'\0', "\xe2\x90\x80", "\"\xe2\x90\x80\""},
      {'\x82', "\xc3\xa9", "\"\xc3\xa9\""},
  };
  for (const Case& c : cases) {
    std::string csv;
    SongExportWriter(ExportFormat::kCsv).Song(csv, 3, c.level, "t", "", "");
    EXPECT_EQ(csv, "3," + c.csv + ",t,,\r\n") << int(c.level);
    std::string json;
    SongExportWriter(ExportFormat::kJsonl).Song(json, 3, c.level, "t", "", "");
    EXPECT_EQ(json, "{\"number\":3,\"level\":" + c.json +
                        ",\"title\":\"t\",\"clue\":\"\",\"lyrics\":\"\"}\n")
        << int(c.level);
  }
}

}  // namespace
}  // namespace quav
