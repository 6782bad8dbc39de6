#pragma once
// The web editor as a plain function from a request to its response: the
// Host, Origin and token rules, the page's files and the song API. It knows
// nothing of sockets, so every rule is tested by calling it.

#include <optional>

#include "web/editor_context.h"
#include "web/http_message.h"

namespace quav {

// Rules in the order they are applied, before any other work:
//   more than one Host or Origin header                400
//   Host (or an absolute-form target's authority) not one of this server's names   421
//   a write (POST, PUT, DELETE, PATCH) whose Origin is not this server's  403
//   body, declared or sent, over BodyLimitFor its target                   413
//   a bad percent escape in the URL                    400
//   /api/ without "Authorization: Bearer TOKEN"        401
// HEAD is answered as GET without the body. A failed file operation is a 500
// with its run-time error line (507 when the disk is full), a lock another
// program holds past kLockWait a 503 with Retry-After; the server goes on
// serving.
HttpResponse HandleRequest(const EditorContext& context, const HttpRequest& request);

// What can be answered from the header alone, before any byte of the body is
// read: every refusal above and the page's files. None for an API request
// that passes the rules: its body is read, then HandleRequest answers it.
std::optional<HttpResponse> AnswerFromHeader(const EditorContext& context,
                                             const HttpRequest& header);

}  // namespace quav
