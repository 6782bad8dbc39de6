#pragma once
// The web editor as a plain function from a request to its response: the
// Host, Origin and token rules, the page's files and the song API. It knows
// nothing of sockets, so every rule is tested by calling it.

#include "web/editor_context.h"
#include "web/http_message.h"

namespace quav {

// Rules in the order they are applied, before any other work:
//   Host not one of this server's names            421
//   a write (POST, PUT, DELETE, PATCH) whose Origin is not this server's  403
//   body over BodyLimitFor its target              413
//   /api/ without "Authorization: Bearer TOKEN"    401
// A failed file operation is a 500 with its run-time error line (507 when
// the disk is full); the server goes on serving.
HttpResponse HandleRequest(const EditorContext& context, const HttpRequest& request);

}  // namespace quav
