#pragma once
// The history under /api/ (docs/web-api.md): GET /api/history[?n=N], GET
// /api/history/ID, POST /api/undo and POST /api/redo, through the same use
// cases as quavsongs history, undo and redo.

#include <optional>

#include "web/editor_context.h"
#include "web/http_message.h"
#include "web/request_target.h"

namespace quav {

// None when the path is not one of the history's.
std::optional<HttpResponse> AnswerHistoryApi(const EditorContext& context,
                                             const HttpRequest& request,
                                             const RequestTarget& target);

}  // namespace quav
