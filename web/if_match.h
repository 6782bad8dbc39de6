#pragma once
// If-Match as a change reads it (RFC 9110 13.1.1): "*", one tag or a list
// of tags, each quoted or bare; a weak tag (W/"...") never matches, the
// comparison being strong. The change is made when the tag it would be made
// against is listed, or any tag is for "*".

#include <functional>
#include <optional>

#include "songfile/song_file_contents.h"
#include "web/http_message.h"

namespace quav {

struct Precondition {
  // The tag to hand the store, which makes the change only while it is the
  // current one: the current one when the condition holds for it, else one
  // of the listed tags, which the store then refuses as stale.
  std::optional<SongTag> tag;
  // 428 without If-Match, 412 when it holds no tag this server gives.
  std::optional<HttpResponse> refusal;
};

// `current` gives the tag as it is now (none: there is nothing to match);
// it is asked only for "*" or a list of more than one tag.
Precondition IfMatch(const HttpRequest& request,
                     const std::function<std::optional<SongTag>()>& current);

}  // namespace quav
