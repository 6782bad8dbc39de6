#pragma once
// The song API under /api/ (docs/web-api.md), after the handler's rules have
// passed. Each request reads SONGS.DAT as it is now; each change goes through
// the song store (songfile/song_edits.h) or, for an import and an export,
// through the same code as `quavsongs import` and `quavsongs export`.

#include "web/editor_context.h"
#include "web/http_message.h"
#include "web/request_target.h"

namespace quav {

// A failed file operation raises the run-time error stop.
HttpResponse AnswerSongApi(const EditorContext& context, const HttpRequest& request,
                           const RequestTarget& target);

}  // namespace quav
