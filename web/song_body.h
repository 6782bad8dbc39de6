#pragma once
// A song sent to the web API, {"level", "title", "clue", "lyrics"}, read by
// the import's JSON reader, its keys sorted as an import sorts a JSON Lines
// object's (interchange/song_object.h, the editor's rules: texts are strings),
// then checked, converted and encoded exactly as `quavsongs import` does a
// row: what a write stores is what an import of the same song stores.
// "number" and "tag" are ignored, so a song as the API gave it can be sent back.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "songfile/song_record.h"

namespace quav {

struct FieldProblem {
  std::string field;    // "title", or the unknown key
  std::string message;  // "title is 76 characters, at most 75"
};

struct SongBody {
  std::string malformed;               // not a JSON object: why (a 400)
  std::vector<FieldProblem> problems;  // a JSON object but not a song (a 422)
  std::optional<RecordBytes> record;   // the song encoded, its Number 0
};

SongBody SongFromBody(std::string_view body);

}  // namespace quav
