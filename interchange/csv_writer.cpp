/*
 * Appends CSV to the caller's string, testing each field for quotes before writing it.
 */
#include "interchange/csv_writer.h"

namespace quav {

bool CsvNeedsQuotes(std::string_view field) {
  // Guards front() and back(), which are undefined on an empty view; an empty field goes out as
  // nothing.
  if (field.empty()) return false;
  if (IsCsvEdgeBlank(field.front()) || IsCsvEdgeBlank(field.back())) return true;
  for (char c : field) {
    if (IsCsvSpecial(c)) return true;
  }
  return false;
}

void AppendCsvField(std::string& out, std::string_view field) {
  if (!CsvNeedsQuotes(field)) {
    out += field;
    return;
  }
  out.push_back('"');
  for (char c : field) {
    // Doubles an inner quote: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendCsvRow(std::string& out, std::span<const std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    // The fields a, empty, b give a,,b; no fields give a bare CRLF.
    if (!first) out.push_back(',');
    first = false;
    AppendCsvField(out, field);
  }
  out += "\r\n";
}

void AppendCsvRow(std::string& out, std::initializer_list<std::string_view> fields) {
  AppendCsvRow(out, std::span<const std::string_view>(fields.begin(), fields.size()));
}

}  // namespace quav
