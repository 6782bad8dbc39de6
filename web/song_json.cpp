/*
 * Turns songs and tags into the JSON and header text of the web API, and reads tags back. A song
 * is written as an export line whose closing brace is cut off, so that the tag can go in as the
 * last member. The JSON and the quoted header form share one writer of hex digits, and the header
 * reader takes that same form back.
 */
#include "web/song_json.h"

#include <algorithm>
#include <span>

#include "platform/text/ascii_text.h"
#include "songfile/scramble.h"

namespace quav {
namespace {

constexpr std::size_t kTagDigits = 16;
constexpr std::string_view kTagKey = ",\"tag\":\"";

// The 16 hex digits at `at`; returns their end.
char* WriteTag(char* at, SongTag tag) {
  // Fills from the last digit to the first: i = 0 puts the lowest four bits at at[15], i = 15 goes
  // to at[0], so leading zeros are kept.
  for (std::size_t i = 0; i < kTagDigits; ++i)
    at[kTagDigits - 1 - i] = HexDigit(static_cast<unsigned>(tag >> (4 * i)));
  return at + kTagDigits;
}

}  // namespace

std::string TagText(SongTag tag) {
  std::string text(kTagDigits, '0');
  WriteTag(text.data(), tag);
  return text;
}

void AppendChangeFields(std::string& object, SongTag fileTag, std::uint64_t entry) {
  // The object must already have a member, as the added text starts with a comma.
  if (!object.empty() && object.back() == '}') object.pop_back();
  object += ",\"file\":\"" + TagText(fileTag) +
            "\",\"entry\":" + (entry == 0 ? std::string("null") : std::to_string(entry)) + "}";
}

std::string QuotedTag(SongTag tag) {
  std::string quoted(1, '"');
  quoted += TagText(tag);
  quoted += '"';
  return quoted;
}

std::optional<SongTag> TagFromHeader(std::string_view value) {
  value = TrimmedOfSpacesAndTabs(value);
  if (value.size() == kTagDigits + 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, kTagDigits);
  }
  if (value.size() != kTagDigits) return std::nullopt;
  SongTag tag = 0;
  for (const char c : value) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    tag = (tag << 4) | static_cast<SongTag>(digit);
  }
  return tag;
}

SongJsonWriter::SongJsonWriter() : writer_(ExportFormat::kJsonl, ScrambleOffset) {}

void SongJsonWriter::Append(std::string& out, std::int32_t number,
                            const RecordBytes& record) const {
  Append(out, number, record, TagOfRecord(record));
}

void SongJsonWriter::Append(std::string& out, std::int32_t number, const RecordBytes& record,
                            SongTag tag) const {
  // The longest export row plus the tag's key, its 16 digits, and the quote and brace that close
  // it.
  constexpr std::size_t kRoom =
      SongExportWriter::MostRowBytes(kTitleCapacity + kClueCapacity + kLyricsCapacity) +
      kTagKey.size() + kTagDigits + 2;
  // Written in a row buffer and appended, so a long list is never zero-filled
  // ahead of its text.
  char row[kRoom];
  char* const begin = row;
  char* at = writer_.Song(begin, number, record);
  at -= 2;  // the export line's closing "}\n"; the tag goes before the brace
  at = std::copy(kTagKey.begin(), kTagKey.end(), at);
  at = WriteTag(at, tag);
  *at++ = '"';
  *at++ = '}';
  out.append(begin, static_cast<std::size_t>(at - begin));
}

std::string SongJsonWriter::Song(std::int32_t number, const RecordBytes& record) const {
  std::string out;
  Append(out, number, record);
  return out;
}

}  // namespace quav
