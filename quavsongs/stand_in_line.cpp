/*
 * Words the count of characters a lossy change replaced, splitting it by kind only when both kinds
 * occurred.
 */
#include "quavsongs/stand_in_line.h"

#include "platform/text/message_text.h"
#include "quavsongs/bulk_failure.h"

namespace quav {

std::string StandInLine(const Cp437StandIns& standIns) {
  const auto total = static_cast<long long>(standIns.Total());
  // No newline either, so callers can write the result unconditionally.
  if (total == 0) return {};
  std::string line = std::string(kProgramPrefix) + Counted(total, "character", "characters") +
                     " code page 437 lacks stored";
  const auto lookAlikes = static_cast<long long>(standIns.lookAlikes);
  const auto questionMarks = static_cast<long long>(standIns.questionMarks);
  // Two look-alikes and no question marks end in "stored as look-alikes", without repeating the
  // count.
  if (questionMarks == 0) {
    line += total == 1 ? " as a look-alike" : " as look-alikes";
  } else if (lookAlikes == 0) {
    line += " as \"?\"";
  } else {
    line += ": " + std::to_string(lookAlikes) +
            (lookAlikes == 1 ? " as a look-alike, " : " as look-alikes, ") +
            std::to_string(questionMarks) + " as \"?\"";
  }
  return line + "\n";
}

}  // namespace quav
