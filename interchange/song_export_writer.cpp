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

// Copies `text` to `at` with `offset` taken off each byte; true when every
// byte came out as printable ASCII other than `a` and `b`, which the format
// then writes as it is.
template <unsigned char a, unsigned char b>
bool CopiedPlain(char* at, std::string_view text, unsigned char offset) {
  const std::size_t size = text.size();
  if (size < kBlockBytes) {
    unsigned char other = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(text[i] - offset);
      at[i] = static_cast<char>(byte);
      other |= static_cast<unsigned char>((byte < 0x20) | (byte > 0x7E) | (byte == a) | (byte == b));
    }
    return other == 0;
  }
  const ByteBlock offsets = FilledBlock(offset);
  // Copies the block at `from`; nonzero in the lanes that are not plain.
  const auto copy = [&](std::size_t from) {
    const ByteBlock bytes = LoadBlock(text.data() + from) - offsets;
    std::memcpy(at + from, &bytes, kBlockBytes);
    return reinterpret_cast<ByteBlock>((bytes < FilledBlock(0x20)) | (bytes > FilledBlock(0x7E)) |
                                       (bytes == FilledBlock(a)) | (bytes == FilledBlock(b)));
  };
  ByteBlock other{};
  std::size_t i = 0;
  for (; i + kBlockBytes <= size; i += kBlockBytes) other |= copy(i);
  // The last bytes as one more block, overlapping the one before.
  if (i < size) other |= copy(size - kBlockBytes);
  return !AnyLane(other);
}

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
    : format_(format), textOffset_(textOffset) {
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

void SongExportWriter::Begin(std::string& out) const {
  if (format_ == ExportFormat::kCsv) AppendCsvRow(out, {"number", "level", "title", "clue", "lyrics"});
}

char* SongExportWriter::CsvText(char* at, std::string_view text) const {
  if (text.empty()) return at;
  const auto edgeBlank = [this](char c) { return csvEdgeBlank_[static_cast<unsigned char>(c)]; };
  const bool blankEnd = edgeBlank(text.front()) || edgeBlank(text.back());
  char* const start = at;
  if (blankEnd) *at++ = '"';
  if (CopiedPlain<',', '"'>(at, text, textOffset_)) {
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

char* SongExportWriter::JsonText(char* at, std::string_view text) const {
  *at++ = '"';
  if (CopiedPlain<'"', '\\'>(at, text, textOffset_)) {
    at += text.size();
  } else {
    at = ThroughGlyphs(at, text, glyphs_);
  }
  *at++ = '"';
  return at;
}

char* SongExportWriter::Song(char* at, std::int64_t number, char storedLevel,
                             std::string_view title, std::string_view clue,
                             std::string_view lyrics) const {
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
    at = JsonText(Copied(at, ",\"title\":"sv), title);
    at = JsonText(Copied(at, ",\"clue\":"sv), clue);
    at = JsonText(Copied(at, ",\"lyrics\":"sv), lyrics);
    return Copied(at, "}\n"sv);
  }
  *at++ = ',';
  at = CsvText(at, title);
  *at++ = ',';
  at = CsvText(at, clue);
  *at++ = ',';
  at = CsvText(at, lyrics);
  return Copied(at, "\r\n"sv);
}

void SongExportWriter::Song(std::string& out, std::int64_t number, char storedLevel,
                            std::string_view title, std::string_view clue,
                            std::string_view lyrics) const {
  std::string row(MostRowBytes(title.size() + clue.size() + lyrics.size()), '\0');
  const char* end = Song(row.data(), number, storedLevel, title, clue, lyrics);
  out.append(row.data(), static_cast<std::size_t>(end - row.data()));
}

}  // namespace quav
