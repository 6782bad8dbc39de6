/*
 * Turns a JSON body into a song record or a list of problems. Malformed JSON ends it at once;
 * otherwise problems are gathered from the keys, the required fields and SongFromFields, so one
 * answer can name several. The record is set only when there are none.
 */
#include "web/song_body.h"

#include <array>

#include "interchange/song_fields.h"
#include "platform/text/message_text.h"
#include "web/json_body.h"

namespace quav {
namespace {

// A reader's problem starts with the field it concerns.
std::string FieldOfProblem(const std::string& text) {
  // Cuts at the first blank or colon: "clue is long" gives "clue". Without either, the whole text
  // is the field.
  return text.substr(0, text.find_first_of(" :"));
}

}  // namespace

SongBody SongFromBody(std::string_view body) {
  SongBody result;
  const JsonParse parsed = ParseJsonObject(body);
  if (!parsed.object) {
    result.malformed = parsed.error;
    return result;
  }
  constexpr std::array<SongField, 4> kTaken = {SongField::kLevel, SongField::kTitle,
                                               SongField::kClue, SongField::kLyrics};
  // The values passed on below point into texts, so it has to outlive the call of SongFromFields.
  std::array<FieldText, kSongFieldCount> texts;
  std::array<bool, kSongFieldCount> given{};
  for (const auto& [key, value] : parsed.object->members) {
    const std::optional<SongField> field = SongFieldNamed(key, false);
    if (key == "tag" || field == SongField::kNumber) continue;
    if (!field) {
      result.problems.push_back({key, "unknown key " + InQuotes(key)});
      continue;
    }
    const auto index = static_cast<std::size_t>(*field);
    if (given[index]) {
      result.problems.push_back({key, "duplicate key " + InQuotes(key)});
      continue;
    }
    const bool isString = value.kind == JsonValue::Kind::kString;
    // A level may be 7 or "7": a number is kept as written, so both put the same text.
    if (*field == SongField::kLevel && !isString && value.kind != JsonValue::Kind::kNumber) {
      result.problems.push_back({key, "level must be a number or a string"});
      continue;
    }
    if (*field != SongField::kLevel && !isString) {
      result.problems.push_back({key, key + " must be a string"});
      continue;
    }
    // Set only for an accepted value, so after one of the wrong kind a second is not called a
    // duplicate; the first problem still stands.
    given[index] = true;
    texts[index].Put(value.text);
  }
  SongFieldValues values;
  // In the order of kTaken, since one index runs through both. A field not given keeps its slot
  // untouched.
  const FieldText** slots[] = {&values.level, &values.title, &values.clue, &values.lyrics};
  for (std::size_t i = 0; i < kTaken.size(); ++i) {
    const auto index = static_cast<std::size_t>(kTaken[i]);
    if (given[index]) *slots[i] = &texts[index];
  }
  for (const SongField required : {SongField::kLevel, SongField::kTitle}) {
    const std::string name(SongFieldName(required));
    // Find tells a key that was there but refused from one that is absent, so a title of the wrong
    // kind is not also called missing.
    if (!given[static_cast<std::size_t>(required)] && parsed.object->Find(name) == nullptr) {
      result.problems.push_back({name, "missing key " + InQuotes(name)});
    }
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
