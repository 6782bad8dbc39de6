/*
 * Reads one JSON object from a request body, putting each member's value in a slot the caller
 * chooses. Texts may view the reader's buffer, so they must let go of it before it is refilled and
 * before the reader is destroyed. ParseJsonObject builds on ReadJsonBody and turns the fields it
 * gathers into owned strings.
 */
#include "web/json_body.h"

#include "interchange/buffered_bytes.h"
#include "web/body_source.h"

namespace quav {

std::string ReadJsonBody(std::string_view body,
                         const std::function<JsonField*(std::string_view key)>& slotFor,
                         const std::function<void()>& keepViews) {
  BodySource source(body);
  JsonReader json(source, kBodyDepth);
  BufferedBytes& in = json.In();
  json.SetLineEndsAreBlanks(true);
  FieldText key;
  JsonField scratch;
  in.BeforeFill([&] {
    key.Keep();
    scratch.text.Keep();
    json.KeepViews();
    keepViews();
  });
  try {
    json.SkipBlanks();
    json.ReadMembers([&] {
      json.ReadKey(key);
      JsonField* slot = slotFor(key.Text());
      json.ReadValue(slot ? *slot : scratch, 1);
    });
    json.SkipBlanks();
    if (json.Peek() != JsonReader::kEnd) {
      json.Fail("text after the object: " + JsonReader::Described(json.Peek()));
    }
  } catch (const JsonSyntaxError& error) {
    return "malformed JSON at byte " + std::to_string(error.byte) + ": " + error.what;
  }
  // The reader ends with this function, so the texts must leave its buffer first. After an error
  // this step is skipped, and the fields must not be read.
  keepViews();
  return {};
}

const JsonValue* JsonObject::Find(std::string_view key) const {
  // With duplicate keys the first one wins.
  for (const auto& [name, value] : members) {
    if (name == key) return &value;
  }
  return nullptr;
}

JsonParse ParseJsonObject(std::string_view body) {
  std::vector<std::pair<std::string, JsonField>> read;
  std::string error = ReadJsonBody(
      body,
      [&read](std::string_view key) {
        // A later emplace_back may move the fields, so the pointer holds only until the next key;
        // ReadJsonBody has finished with it by then.
        read.emplace_back(std::string(key), JsonField{});
        return &read.back().second;
      },
      [&read] {
        for (auto& member : read) member.second.text.Keep();
      });
  if (!error.empty()) return {std::nullopt, std::move(error)};
  JsonObject object;
  object.members.reserve(read.size());
  for (auto& [key, field] : read) {
    object.members.emplace_back(std::move(key),
                                JsonValue{field.kind, std::string(field.text.Text())});
  }
  return {std::move(object), {}};
}

}  // namespace quav
