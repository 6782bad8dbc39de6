/*
 * Builds a quoted string, adding the outer quotes itself so that QuotedForMessage handles only the
 * inner text.
 */
#include "bulk/quoted_text.h"

#include "platform/message_text.h"

namespace quav {

std::string InQuotes(std::string_view text) {
  std::string quoted;
  quoted.push_back('"');
  quoted.append(QuotedForMessage(text));
  quoted.push_back('"');
  return quoted;
}

}  // namespace quav
