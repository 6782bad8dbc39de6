#include "web/song_body.h"

#include "interchange/song_object.h"
#include "web/json_body.h"

namespace quav {
namespace {

// The field or key a problem of the song's fields concerns: the field it
// names, the unknown key, the song's key in quotes of a repeated or missing
// key (`duplicate key "title"`), or the field its words start with.
std::string FieldOfProblem(const InputProblem& problem) {
  if (problem.field) return std::string(SongFieldName(*problem.field));
  if (problem.kind == InputProblemKind::kUnknownColumn) return problem.column;
  const std::string& text = problem.text;
  const std::size_t open = text.find('"');
  if (open != std::string::npos && text.back() == '"' && text.size() > open + 1) {
    return text.substr(open + 1, text.size() - open - 2);
  }
  return text.substr(0, text.find_first_of(" :"));
}

}  // namespace

SongBody SongFromBody(std::string_view body) {
  SongBody result;
  // The keys are sorted as an import sorts a JSON Lines object's, by the
  // editor's rules: texts are strings, "number" and "tag" are passed over, so
  // a song as the API gave it can be sent back, and so are "file" and
  // "entry", which the answer to a write adds.
  SongObject object(kEditorSongRules, TextOrigin::kEditor);
  object.Ignore("number");
  object.Ignore("tag");
  object.Ignore("file");
  object.Ignore("entry");
  object.Start();
  result.malformed = ReadJsonBody(
      body,
      [&object](std::string_view key) { return object.Member(SongFieldNamed(key, false), key); },
      [&object] { object.KeepViews(); });
  if (!result.malformed.empty()) return result;
  SongFieldValues values;
  object.Finish(values);
  for (const InputProblem& problem : object.Problems()) {
    result.problems.push_back({FieldOfProblem(problem), problem.text});
  }
  // Checked and encoded in one go, as import encodes each row.
  EncodedSong song;
  std::vector<InputProblem> problems;
  SongFromFields(values, 1, false, song, problems, TextOrigin::kEditor);
  for (const InputProblem& problem : problems) {
    result.problems.push_back({FieldOfProblem(problem), problem.text});
  }
  if (!result.problems.empty()) return result;
  result.record = song.record;
  return result;
}

}  // namespace quav
