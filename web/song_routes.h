#pragma once
// The song API under /api/ (docs/web-api.md), after the handler's rules have
// passed. Each request reads SONGS.DAT as it is now; each change goes through
// a use case (usecases/song_changes.h, usecases/import_songs.h), the same as
// quavsongs's, and its outcome is put in the API's words here.

#include "web/editor_context.h"
#include "web/http_message.h"
#include "web/request_target.h"

namespace quav {

// A failed file operation raises the run-time error stop.
HttpResponse AnswerSongApi(const EditorContext& context, const HttpRequest& request,
                           const RequestTarget& target);

}  // namespace quav
