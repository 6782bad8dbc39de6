/*
 * Turns the lines of a configuration file into settings in one pass from top to bottom. A header
 * mark is required and the first one found wins, whether it stands alone or after its key; a later
 * Printer line replaces an earlier one.
 */
#include "configuration/configuration_file.h"

#include "platform/files/directory_search.h"
#include "platform/text/message_text.h"
#include "platform/text/text_to_integer.h"

namespace quav {
namespace {

// The cast keeps bytes from 0x80 up from counting as blanks where char is signed; tabs, carriage
// returns and other control characters do count.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSeparator(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

ParsedConfiguration ParseConfiguration(const std::vector<std::string>& lines) {
  Configuration configuration;
  bool haveMark = false;
  bool firstMeaningful = true;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    std::string_view line = Trim(lines[number - 1]);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // Any line that is not blank or a comment uses up the chance to be the bare mark, even one
    // that turns out not to be an integer.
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
      // Skipped before parsing, so a later HeaderMark that is not an integer is no error once a
      // mark is held.
      if (haveMark) continue;  // the first mark holds
      auto mark = ParseInteger(value);
      if (!mark) {
        return {std::nullopt, "line " + std::to_string(number) + ": HeaderMark \"" +
                                  QuotedForMessage(value) + "\" is not an integer"};
      }
      configuration.headerMark = *mark;
      haveMark = true;
    } else if (NamesEqualIgnoringCase(key, "Printer")) {
      configuration.printerPath = std::string(value);
    }
  }
  if (!haveMark) return {std::nullopt, "no HeaderMark line"};
  return {configuration, {}};
}

}  // namespace quav
