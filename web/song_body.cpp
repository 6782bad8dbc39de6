#include "web/song_body.h"

#include "interchange/song_object.h"
#include "web/json_body.h"

namespace quav {
namespace {

// A reader's problem starts with the field it concerns.
std::string FieldOfProblem(const std::string& text) {
  return text.substr(0, text.find_first_of(" :"));
}

}  // namespace

SongBody SongFromBody(std::string_view body) {
  SongBody result;
  // The keys are sorted as an import sorts a JSON Lines object's, by the
  // editor's rules: texts are strings, "number" and "tag" are passed over, so
  // a song as the API gave it can be sent back.
  SongObject object(kEditorSongRules);
  object.Ignore("number");
  object.Ignore("tag");
  object.Start();
  result.malformed = ReadJsonBody(
      body,
      [&object](std::string_view key) { return object.Member(SongFieldNamed(key, false), key); },
      [&object] { object.KeepViews(); });
  if (!result.malformed.empty()) return result;
  SongFieldValues values;
  object.Finish(values);
  for (const SongObjectProblem& problem : object.Problems()) {
    result.problems.push_back({problem.field, problem.text});
  }
  // Checked and encoded in one go, as import encodes each row.
  EncodedSong song;
  std::vector<InputProblem> problems;
  SongFromFields(values, 1, false, song, problems, TextOrigin::kEditor);
  for (const InputProblem& problem : problems) {
    result.problems.push_back({FieldOfProblem(problem.text), problem.text});
  }
  if (!result.problems.empty()) return result;
  result.record = song.record;
  return result;
}

}  // namespace quav
