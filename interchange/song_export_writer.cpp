#include "interchange/song_export_writer.h"

#include <charconv>
#include <cstring>

#include "interchange/csv_writer.h"
#include "interchange/json_writer.h"
#include "platform/text/byte_block.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

// The texts are nearly all of an export's bytes, so each is written in one
// pass without a function call per byte: first as plain ASCII, which most
// texts are, and only when a byte is not, again through the table of glyphs.
// Every byte 0x01-0x1F and 0x7F has a glyph outside ASCII, so the UTF-8 of a
// text never holds a control character, CR, LF or a tab: of the CSV rule
// (interchange/csv_writer.h) only a comma, a quote and a space at either end
// quote a text, and JSON escapes only the quote and the backslash. The table
// of glyphs is built from the one CSV rule and the one JSON escaper.

namespace quav {
namespace {

bool IsLevelDigit(char level) { return level >= '1' && level <= '5'; }

SongExportWriter::Glyph Packed(std::string_view bytes) {
  SongExportWriter::Glyph glyph;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    glyph.bytes |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  }
  glyph.length = static_cast<std::uint32_t>(bytes.size());
  return glyph;
}

// Byte lanes as signed values, for the one comparison that finds every
// byte outside printable ASCII.
using SignedBlock = signed char __attribute__((vector_size(16)));

// Adding this takes printable ASCII, 0x20-0x7E, to the lowest signed bytes,
// -128 to kPrintableTop; every other byte lands above.
constexpr unsigned char kPrintableShift = 0x80 - 0x20;
constexpr signed char kPrintableTop = static_cast<signed char>(0x7E + kPrintableShift - 0x100);

SignedBlock FilledSigned(signed char value) {
  SignedBlock block;
  for (std::size_t i = 0; i < kBlockBytes; ++i) block[i] = value;
  return block;
}

constexpr SignedBlock kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A text's blocks can be read whole when it lies in a record and is shorter
// than a block: every text field starts at least a block before the end.
static_assert(kClueOffset + 1 + kBlockBytes <= kSongRecordSize &&
              kTitleOffset + 1 + kBlockBytes <= kSongRecordSize &&
              kLyricsOffset + 1 + kBlockBytes <= kSongRecordSize);

char* ThroughGlyphs(char* at, std::string_view text,
                    const std::array<SongExportWriter::Glyph, 256>& glyphs) {
  for (char c : text) {
    const SongExportWriter::Glyph glyph = glyphs[static_cast<unsigned char>(c)];
    std::memcpy(at, &glyph.bytes, sizeof glyph.bytes);
    at += glyph.length;
  }
  return at;
}

char* Copied(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

}  // namespace

SongExportWriter::SongExportWriter(ExportFormat format, std::uint8_t textOffset)
    : format_(format),
      textOffset_(textOffset),
      offsets_(FilledBlock(textOffset)),
      printableShift_(FilledBlock(static_cast<unsigned char>(kPrintableShift - textOffset))) {
  // The printable bytes each format writes otherwise: CSV quotes a comma
  // and a quote, JSON escapes a quote and a backslash.
  stopByteA_ = format_ == ExportFormat::kJsonl ? '"' : ',';
  stopByteB_ = format_ == ExportFormat::kJsonl ? '\\' : '"';
  stopA_ = FilledBlock(stopByteA_);
  stopB_ = FilledBlock(stopByteB_);
  std::string glyph;
  std::string utf8;
  for (int code = 0; code < 256; ++code) {
    const auto byte = static_cast<unsigned char>(code);
    const auto given = static_cast<unsigned char>(byte + textOffset_);
    glyph.clear();
    AppendCp437AsUtf8(glyph, std::string_view(reinterpret_cast<const char*>(&byte), 1),
                      NullByte::kSymbol);
    utf8.clear();
    if (format_ == ExportFormat::kJsonl) {
      AppendJsonEscaped(utf8, glyph);
    } else {
      // As AppendCsvField writes it inside quotes; whether it needs them is
      // the same rule's answer for the glyph.
      for (char c : glyph) {
        if (c == '"') utf8.push_back('"');
        utf8.push_back(c);
        csvQuotes_[given] = csvQuotes_[given] || IsCsvSpecial(c);
      }
      csvEdgeBlank_[given] = glyph.size() == 1 && IsCsvEdgeBlank(glyph[0]);
    }
    glyphs_[given] = Packed(utf8);
  }
}

template <SongExportWriter::TextReach reach>
bool SongExportWriter::CopiedPlain(char* at, std::string_view text) const {
  const std::size_t size = text.size();
  if (reach == TextReach::kTextOnly && size < kBlockBytes) {
    unsigned char other = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(text[i] - textOffset_);
      at[i] = static_cast<char>(byte);
      other |= static_cast<unsigned char>((byte < 0x20) | (byte > 0x7E) | (byte == stopByteA_) |
                                          (byte == stopByteB_));
    }
    return other == 0;
  }
  // Copies the block at `from`; nonzero in the lanes that are not plain.
  // Each comparison is taken as plain bytes at once, so the compiler ORs
  // them as such rather than as lanes of truth values.
  const auto copy = [&](std::size_t from) {
    const ByteBlock given = LoadBlock(text.data() + from);
    const ByteBlock bytes = given - offsets_;
    std::memcpy(at + from, &bytes, kBlockBytes);
    const auto shifted = reinterpret_cast<SignedBlock>(given + printableShift_);
    return reinterpret_cast<ByteBlock>(shifted > FilledSigned(kPrintableTop)) |
           reinterpret_cast<ByteBlock>(bytes == stopA_) |
           reinterpret_cast<ByteBlock>(bytes == stopB_);
  };
  if (size < kBlockBytes) {
    const auto inText = kLaneIndex < FilledSigned(static_cast<signed char>(size));
    return !AnyLane(copy(0) & reinterpret_cast<ByteBlock>(inText));
  }
  ByteBlock other{};
  std::size_t i = 0;
  for (; i + kBlockBytes <= size; i += kBlockBytes) other |= copy(i);
  // The last bytes as one more block, overlapping the one before.
  if (i < size) other |= copy(size - kBlockBytes);
  return !AnyLane(other);
}

void SongExportWriter::Begin(std::string& out) const {
  if (format_ == ExportFormat::kCsv)
    AppendCsvRow(out, {"number", "level", "title", "clue", "lyrics"});
}

template <SongExportWriter::TextReach reach>
char* SongExportWriter::CsvText(char* at, std::string_view text) const {
  if (text.empty()) return at;
  const auto edgeBlank = [this](char c) { return csvEdgeBlank_[static_cast<unsigned char>(c)]; };
  const bool blankEnd = edgeBlank(text.front()) || edgeBlank(text.back());
  char* const start = at;
  if (blankEnd) *at++ = '"';
  if (CopiedPlain<reach>(at, text)) {
    at += text.size();
    if (blankEnd) *at++ = '"';
    return at;
  }
  at = start;
  bool quoted = blankEnd;
  for (char c : text) quoted = quoted || csvQuotes_[static_cast<unsigned char>(c)];
  if (quoted) *at++ = '"';
  at = ThroughGlyphs(at, text, glyphs_);
  if (quoted) *at++ = '"';
  return at;
}

template <SongExportWriter::TextReach reach>
char* SongExportWriter::JsonText(char* at, std::string_view text) const {
  *at++ = '"';
  if (CopiedPlain<reach>(at, text)) {
    at += text.size();
  } else {
    at = ThroughGlyphs(at, text, glyphs_);
  }
  *at++ = '"';
  return at;
}

template <SongExportWriter::TextReach reach>
char* SongExportWriter::Row(char* at, std::int64_t number, char storedLevel, std::string_view title,
                            std::string_view clue, std::string_view lyrics) const {
  using namespace std::string_view_literals;
  const bool jsonl = format_ == ExportFormat::kJsonl;
  if (jsonl) at = Copied(at, "{\"number\":"sv);
  at = std::to_chars(at, at + 24, number).ptr;
  at = Copied(at, jsonl ? ",\"level\":"sv : ","sv);
  if (IsLevelDigit(storedLevel)) {
    *at++ = storedLevel;
  } else {
    std::string level;
    std::string utf8;
    AppendCp437AsUtf8(utf8, std::string_view(&storedLevel, 1), NullByte::kSymbol);
    if (jsonl) {
      AppendJsonString(level, utf8);
    } else {
      AppendCsvField(level, utf8);
    }
    at = Copied(at, level);
  }
  if (jsonl) {
    at = JsonText<reach>(Copied(at, ",\"title\":"sv), title);
    at = JsonText<reach>(Copied(at, ",\"clue\":"sv), clue);
    at = JsonText<reach>(Copied(at, ",\"lyrics\":"sv), lyrics);
    return Copied(at, "}\n"sv);
  }
  *at++ = ',';
  at = CsvText<reach>(at, title);
  *at++ = ',';
  at = CsvText<reach>(at, clue);
  *at++ = ',';
  at = CsvText<reach>(at, lyrics);
  return Copied(at, "\r\n"sv);
}

char* SongExportWriter::Song(char* at, std::int64_t number, char storedLevel,
                             std::string_view title, std::string_view clue,
                             std::string_view lyrics) const {
  return Row<TextReach::kTextOnly>(at, number, storedLevel, title, clue, lyrics);
}

char* SongExportWriter::Song(char* at, std::int64_t number,
                             std::span<const std::uint8_t, kSongRecordSize> record) const {
  const StoredSongFields fields(record);
  return Row<TextReach::kWholeBlock>(at, number, fields.Level(), AsChars(fields.Title()),
                                     AsChars(fields.Clue()), AsChars(fields.Lyrics()));
}

void SongExportWriter::Song(std::string& out, std::int64_t number, char storedLevel,
                            std::string_view title, std::string_view clue,
                            std::string_view lyrics) const {
  std::string row(MostRowBytes(title.size() + clue.size() + lyrics.size()), '\0');
  const char* end = Song(row.data(), number, storedLevel, title, clue, lyrics);
  out.append(row.data(), static_cast<std::size_t>(end - row.data()));
}

}  // namespace quav
