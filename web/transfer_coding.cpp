/*
 * Flattens a request's Transfer-Encoding fields into one ordered list of lower-case coding names,
 * then judges the framing by that list's order and length.
 */
#include "web/transfer_coding.h"

#include <string>
#include <vector>

namespace quav {
namespace {

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

Framing FramingOf(const HttpRequest& header) {
  std::vector<std::string> codings;
  bool present = false;
  for (auto field = header.find(http::field::transfer_encoding); field != header.end(); ++field) {
    // The walk starts at the first match and runs to the last field, so a list split over repeated
    // fields is judged as one.
    if (field->name() != http::field::transfer_encoding) continue;
    present = true;
    std::string_view list = AsView(field->value());
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      std::string_view element = list.substr(0, comma);
      element = element.substr(0, element.find(';'));  // a coding's parameters
      std::string coding = Trimmed(element);
      // Empty elements are dropped: "gzip, , Chunked;a=b" leaves gzip and chunked, while ","
      // leaves nothing and is unreadable.
      if (!coding.empty()) codings.push_back(std::move(coding));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  if (!present) return Framing::kReadable;
  // An HTTP/1.0 message with Transfer-Encoding is taken as faulty framing.
  if (header.version() < 11 || codings.empty() || codings.back() != "chunked") {
    return Framing::kUnreadable;
  }
  // The last coding is chunked by now, so only an earlier one can make it a repeat.
  for (std::size_t i = 0; i + 1 < codings.size(); ++i) {
    if (codings[i] == "chunked") return Framing::kUnreadable;
  }
  // A lone coding must be chunked here; "gzip, chunked" has two.
  return codings.size() == 1 ? Framing::kReadable : Framing::kUnknownCoding;
}

}  // namespace quav
