#pragma once
// The JSON object of a request body: its members with their values, strings
// decoded, numbers as written. Values that are arrays or objects are checked
// as JSON and kept only as their kind, since no request takes one. Parsing
// is strict RFC 8259; a body that is not one JSON object is an error that
// says where it went wrong.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quav {

struct JsonValue {
  enum class Kind { kString, kNumber, kTrue, kFalse, kNull, kCompound };
  Kind kind = Kind::kNull;
  std::string text;  // a string's UTF-8, a number as written
};

struct JsonObject {
  std::vector<std::pair<std::string, JsonValue>> members;  // in order, duplicates kept

  const JsonValue* Find(std::string_view key) const;
};

struct JsonParse {
  std::optional<JsonObject> object;
  std::string error;  // when there is no object: "at byte 12: expected ':'"
};

JsonParse ParseJsonObject(std::string_view body);

}  // namespace quav
