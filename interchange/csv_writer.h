#pragma once
// CSV as RFC 4180 writes it, CRLF line ends, and the one rule for when a
// field is quoted (its quotes then doubled): when it holds a comma, a quote,
// CR or LF, or when it starts or ends with a blank (a space or a tab), so
// that a reader that trims blanks (Python's csv with skipinitialspace, a
// spreadsheet's "trim spaces") keeps them as part of the text.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quav {

// A byte that quotes its field wherever it stands.
constexpr bool IsCsvSpecial(char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; }
// A byte that quotes its field at either end.
constexpr bool IsCsvEdgeBlank(char c) { return c == ' ' || c == '\t'; }

bool CsvNeedsQuotes(std::string_view field);
void AppendCsvField(std::string& out, std::string_view field);
void AppendCsvRow(std::string& out, std::span<const std::string_view> fields);
void AppendCsvRow(std::string& out, std::initializer_list<std::string_view> fields);

}  // namespace quav
