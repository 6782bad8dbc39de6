#pragma once
// CSV as RFC 4180 writes it: CRLF line ends; a field is quoted, its quotes
// doubled, when it holds a comma, a quote, CR or LF, or when it starts or ends
// with a blank, so that a spreadsheet keeps the blank as part of the text.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quav {

void AppendCsvField(std::string& out, std::string_view field);
void AppendCsvRow(std::string& out, std::span<const std::string_view> fields);
void AppendCsvRow(std::string& out, std::initializer_list<std::string_view> fields);

}  // namespace quav
