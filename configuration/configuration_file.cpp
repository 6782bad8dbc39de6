/*
 * Makes one pass over the lines, taking the mark and the printer path, and returns either the
 * settings or a message saying why there is no mark.
 */
#include "configuration/configuration_file.h"

#include "platform/text/ascii_text.h"
#include "platform/text/message_text.h"
#include "platform/text/text_to_integer.h"

namespace quav {
namespace {

std::string_view Trim(std::string_view text) { return TrimmedBy(text, IsBlankOrControl); }

}  // namespace

ParsedConfiguration ParseConfiguration(const std::vector<std::string>& lines) {
  Configuration configuration;
  bool haveMark = false;
  bool firstMeaningful = true;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    std::string_view line = Trim(lines[number - 1]);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // Any line that is not blank or a comment uses up the first place, so a bare integer after a
    // `Printer` line is not taken as the mark.
    const bool first = firstMeaningful;
    firstMeaningful = false;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      if (first && !haveMark) {
        if (auto mark = ParseInteger(line)) {
          configuration.headerMark = *mark;
          haveMark = true;
        }
      }
      continue;
    }
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    if (NamesEqualIgnoringCase(key, "HeaderMark")) {
      // Skipped before its value is parsed, so a malformed second HeaderMark is no error.
      if (haveMark) continue;  // the first mark holds
      auto mark = ParseInteger(value);
      if (!mark) {
        return {std::nullopt, "line " + std::to_string(number) + ": HeaderMark \"" +
                                  QuotedForMessage(value) + "\" is not an integer"};
      }
      configuration.headerMark = *mark;
      haveMark = true;
    } else if (NamesEqualIgnoringCase(key, "Printer")) {
      // Unlike the mark, a later Printer line replaces an earlier one.
      configuration.printerPath = std::string(value);
    }
  }
  if (!haveMark) return {std::nullopt, "no HeaderMark line"};
  return {configuration, {}};
}

}  // namespace quav
