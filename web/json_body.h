#pragma once
// A request body that is one JSON object, read by the import's JSON reader
// (interchange/json_reader.h): strict RFC 8259, values nested at most
// kBodyDepth deep, nothing but blanks after the object. A body that is not
// one JSON object is an error that says at which byte it went wrong.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "interchange/json_reader.h"

namespace quav {

inline constexpr int kBodyDepth = 32;

// Reads `body` member by member: `slotFor(key)` says where each member's
// value is read into (null: it is only checked), and `keepViews` is called
// whenever the texts read so far must stop viewing the reader's buffer (before
// it is filled again, and once the body is read). Returns the error, empty
// when the body is one JSON object.
std::string ReadJsonBody(std::string_view body,
                         const std::function<JsonField*(std::string_view key)>& slotFor,
                         const std::function<void()>& keepViews);

// The members of a request body with their values, strings decoded, numbers
// as written; arrays and objects checked and kept only as their kind.
struct JsonValue {
  using Kind = JsonKind;
  Kind kind = Kind::kNull;
  std::string text;  // a string's UTF-8, a number as written
};

struct JsonObject {
  std::vector<std::pair<std::string, JsonValue>> members;  // in order, duplicates kept

  const JsonValue* Find(std::string_view key) const;
};

struct JsonParse {
  std::optional<JsonObject> object;
  std::string error;  // when there is no object: "malformed JSON at byte 12: expected ':' ..."
};

JsonParse ParseJsonObject(std::string_view body);

}  // namespace quav
