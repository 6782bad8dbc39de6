/*
 * Settles which header mark applies: a mark given directly wins before any file is touched, and
 * with no configuration name either the result is empty.
 */
#include "quavsongs/header_mark.h"

#include "configuration/configuration_file.h"
#include "platform/files/directory_search.h"
#include "platform/files/text_file.h"
#include "platform/text/message_text.h"
#include "quavsongs/bulk_failure.h"

namespace quav {

std::optional<std::int32_t> ChosenHeaderMark(FileSystem& files, const MarkChoice& choice) {
  if (choice.mark) return choice.mark;
  if (choice.configName.empty()) return std::nullopt;
  const std::string shownName = QuotedForMessage(choice.configName);
  // As quavedit: a name in the current directory, matched ignoring case.
  if (!FindFirstEntry(files, choice.configName, kAnyEntryKind)) {
    throw BulkFailure{"config file " + shownName + " not found"};
  }
  const ParsedConfiguration parsed =
      ParseConfiguration(ReadTextLines(files, choice.configName, shownName));
  // The parser's own reason goes into the message; past this line the configuration is known to be
  // present and can be dereferenced.
  if (!parsed.configuration) throw BulkFailure{"config file " + shownName + ": " + parsed.problem};
  return parsed.configuration->headerMark;
}

}  // namespace quav
