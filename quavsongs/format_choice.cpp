/*
 * Picks a format from an explicit choice, else from the path's ending, else CSV.
 */
#include "quavsongs/format_choice.h"

#include "platform/text/ascii_text.h"

namespace quav {
namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // The size test comes first: for a path shorter than the suffix the unsigned subtraction would
  // wrap.
  return text.size() >= suffix.size() &&
         NamesEqualIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

ExportFormat ChosenFormat(std::optional<ExportFormat> given, std::string_view path, FormatUse use) {
  if (given) return *given;
  if (EndsWithIgnoringCase(path, ".jsonl") || EndsWithIgnoringCase(path, ".ndjson")) {
    return ExportFormat::kJsonl;
  }
  if (use == FormatUse::kReading && EndsWithIgnoringCase(path, ".json"))
    return ExportFormat::kJsonl;
  return ExportFormat::kCsv;
}

}  // namespace quav
