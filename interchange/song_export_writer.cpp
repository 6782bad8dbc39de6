#include "interchange/song_export_writer.h"

#include "interchange/csv_writer.h"
#include "interchange/json_writer.h"
#include "interchange/stored_text.h"

namespace quav {
namespace {

bool IsLevelDigit(char level) { return level >= '1' && level <= '5'; }

void AppendJsonText(std::string& out, std::string& scratch, std::string_view cp437) {
  scratch.clear();
  AppendStoredAsUtf8(scratch, cp437);
  AppendJsonString(out, scratch);
}

}  // namespace

void SongExportWriter::Begin(std::string& out) const {
  if (format_ == ExportFormat::kCsv) AppendCsvRow(out, {"number", "level", "title", "clue", "lyrics"});
}

void SongExportWriter::Song(std::string& out, std::int64_t number, char storedLevel,
                            std::string_view title, std::string_view clue,
                            std::string_view lyrics) {
  const std::string numberText = std::to_string(number);
  const std::string levelText = StoredToUtf8(std::string_view(&storedLevel, 1));
  if (format_ == ExportFormat::kCsv) {
    const std::string_view stored[3] = {title, clue, lyrics};
    for (int i = 0; i < 3; ++i) {
      texts_[i].clear();
      AppendStoredAsUtf8(texts_[i], stored[i]);
    }
    AppendCsvRow(out, {numberText, levelText, texts_[0], texts_[1], texts_[2]});
    return;
  }
  out += "{\"number\":";
  out += numberText;
  out += ",\"level\":";
  if (IsLevelDigit(storedLevel)) {
    out.push_back(storedLevel);
  } else {
    AppendJsonString(out, levelText);
  }
  out += ",\"title\":";
  AppendJsonText(out, scratch_, title);
  out += ",\"clue\":";
  AppendJsonText(out, scratch_, clue);
  out += ",\"lyrics\":";
  AppendJsonText(out, scratch_, lyrics);
  out += "}\n";
}

}  // namespace quav
