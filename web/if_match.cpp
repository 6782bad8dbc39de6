/*
 * Turns the If-Match header into one tag for the store, or into a refusal. The list is cut at
 * commas, and an element TagFromHeader does not take is dropped rather than refused. The store
 * makes the final comparison, so this code only picks a tag, and asks for the current one when the
 * choice depends on it.
 */
#include "web/if_match.h"

#include <algorithm>
#include <vector>

#include "web/song_json.h"

namespace quav {

Precondition IfMatch(const HttpRequest& request,
                     const std::function<std::optional<SongTag>()>& current) {
  const auto field = request.find(http::field::if_match);
  if (field == request.end()) {
    return {std::nullopt,
            ErrorResponse(http::status::precondition_required,
                          "send If-Match with the tag of the song (or file) as read")};
  }
  std::string_view list = AsView(field->value());
  bool any = false;
  std::vector<SongTag> tags;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view element = list.substr(0, comma);
    // Without a comma, substr(0, npos) has taken the whole rest, so the list is emptied to end the
    // loop.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    while (!element.empty() && (element.front() == ' ' || element.front() == '\t')) {
      element.remove_prefix(1);
    }
    while (!element.empty() && (element.back() == ' ' || element.back() == '\t')) {
      element.remove_suffix(1);
    }
    if (element == "*") {
      any = true;
    } else if (const std::optional<SongTag> tag = TagFromHeader(element)) {
      tags.push_back(*tag);
    }
  }
  if (!any && tags.empty()) {
    return {std::nullopt, ErrorResponse(http::status::precondition_failed,
                                        "If-Match is not a tag this server gave")};
  }
  // A lone tag goes on unchecked, since the store compares it anyway; this saves a call to
  // current().
  if (!any && tags.size() == 1) return {tags.front(), std::nullopt};
  const std::optional<SongTag> now = current();
  if (now && (any || std::find(tags.begin(), tags.end(), *now) != tags.end())) {
    return {*now, std::nullopt};
  }
  // Nothing matches: a tag that is not the current one, so the store says
  // what is there now.
  if (!tags.empty()) return {tags.front(), std::nullopt};
  return {now ? ~*now : SongTag{0}, std::nullopt};
}

}  // namespace quav
