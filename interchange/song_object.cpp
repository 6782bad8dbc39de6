/*
 * Sorts one JSON object's members into song fields and notes what is wrong with them. Member, in
 * the header, hands out the slot for a field's first value and leaves the other keys to
 * OtherMember. A field given to Ignore is skipped only from the next Start on, which copies the
 * marks into the states. Finish runs after the last member and points the values into fields_, so
 * they last only until those slots are read into again.
 */
#include "interchange/song_object.h"

#include <algorithm>

#include "platform/text/message_text.h"

namespace quav {

void SongObject::Ignore(std::string_view key) {
  if (const std::optional<SongField> field = SongFieldNamed(key, false)) {
    ignoredFields_[static_cast<std::size_t>(*field)] = true;
  } else {
    ignoredKeys_.emplace_back(key);
  }
}

JsonField* SongObject::OtherMember(std::optional<SongField> field, std::string_view key) {
  if (field) {
    // Member has already taken the kFree case, so a field here is either ignored or a repeat, and
    // a repeat gets no slot: the first value stays.
    if (state_[static_cast<std::size_t>(*field)] == State::kIgnored) return nullptr;
    // A key that names a field is that field's name, however it was written.
    problems_.push_back({0, "duplicate key " + InQuotes(SongFieldName(*field))});
    return nullptr;
  }
  if (std::find(ignoredKeys_.begin(), ignoredKeys_.end(), key) != ignoredKeys_.end()) {
    return nullptr;
  }
  problems_.push_back({0,
                       "unknown key " + InQuotes(key) +
                           ProblemAdvice(InputProblemKind::kUnknownColumn, origin_, key),
                       std::nullopt, InputProblemKind::kUnknownColumn, std::string(key)});
  return nullptr;
}

void SongObject::Finish(SongFieldValues& values) {
  const auto given = [this](SongField field) -> const JsonField* {
    const auto index = static_cast<std::size_t>(field);
    // Start does not clear the slots, so only the state tells this object's value from an earlier
    // one's. An ignored title or level counts as not given and is reported missing.
    return state_[index] == State::kSeen ? &fields_[index] : nullptr;
  };
  for (const SongField required : {SongField::kLevel, SongField::kTitle}) {
    if (given(required) == nullptr) {
      problems_.push_back({0, "missing key " + InQuotes(SongFieldName(required))});
    }
  }
  // number is ignored whatever it holds: songs are numbered by position.
  if (const JsonField* level = given(SongField::kLevel)) {
    if (level->kind != JsonKind::kString && level->kind != JsonKind::kNumber) {
      problems_.push_back({0, "level must be a number or a string", SongField::kLevel});
    } else {
      values.level = &level->text;
    }
  }
  const FieldText** texts[] = {&values.title, &values.clue, &values.lyrics};
  const SongField textFields[] = {SongField::kTitle, SongField::kClue, SongField::kLyrics};
  for (std::size_t i = 0; i < 3; ++i) {
    const JsonField* text = given(textFields[i]);
    if (text == nullptr) continue;
    const bool lenient = rules_.textsMayBeNumbersOrNull;
    // Under the file rules a title 1999 passes as a text, and a null clue is no problem but leaves
    // values.clue as it was. A null title is refused under both rules.
    if (text->kind == JsonKind::kString || (lenient && text->kind == JsonKind::kNumber)) {
      *texts[i] = &text->text;
    } else if (!lenient || text->kind != JsonKind::kNull || textFields[i] == SongField::kTitle) {
      problems_.push_back(
          {0, std::string(SongFieldName(textFields[i])) + " must be a string", textFields[i]});
    }
  }
}

}  // namespace quav
