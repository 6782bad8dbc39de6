#pragma once
// Whether a request's Transfer-Encoding lets the server find where its body
// ends. Beast reads a body as chunked only when chunked is the last coding
// and otherwise takes the request to have no body, so what a client sent as
// a body would be read as the next request; such a request is refused before
// its body, and the connection closed (RFC 9112 6.1, 6.3).

#include "web/http_message.h"

namespace quav {

enum class Framing {
  kReadable,       // no Transfer-Encoding, or just chunked
  kUnknownCoding,  // ends in chunked, after a coding this server does not decode: 501
  kUnreadable,     // does not end in chunked, chunked twice, or in HTTP/1.0: 400
};

Framing FramingOf(const HttpRequest& header);

}  // namespace quav
