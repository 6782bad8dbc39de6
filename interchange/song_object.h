#pragma once
// A JSON object read as a song, for the JSON Lines import and the web
// editor's song body alike: the one place that says which keys name fields,
// which are repeated, unknown or missing, and which values are of a kind
// their field takes. The reader reads the members; this sorts them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/json_reader.h"
#include "interchange/song_fields.h"

namespace quav {

struct SongObjectRules {
  // A number is a text as written (a title 1999), and a null clue or lyrics
  // is an empty one, as a table's empty cell comes out; otherwise a text is a
  // string and nothing else.
  bool textsMayBeNumbersOrNull = true;
};
// An import file's objects, and the web editor's song bodies (which pass over
// "number" and "tag" besides: SongObject::Ignore).
inline constexpr SongObjectRules kFileSongRules{true};
inline constexpr SongObjectRules kEditorSongRules{false};

class SongObject {
 public:
  // `origin` says what an unknown key's problem advises (ProblemAdvice).
  SongObject(const SongObjectRules& rules, TextOrigin origin) : rules_(rules), origin_(origin) {}

  // A key passed over whatever it holds, however often: a field's name (that
  // field is then not read; title and level are still needed), or any other
  // key, exactly as written.
  void Ignore(std::string_view key);

  // A new object: no member seen, no problem noted.
  void Start() {
    for (std::size_t i = 0; i < kSongFieldCount; ++i) {
      state_[i] = ignoredFields_[i] ? State::kIgnored : State::kFree;
    }
    problems_.clear();
  }
  // Where the value of the member `key` is read into; `field` is the field
  // the key names exactly, if any (then `key` may be left empty). Null when
  // the value is only to be checked: a repeated or unknown key, noted as a
  // problem, or one the rules pass over.
  JsonField* Member(std::optional<SongField> field, std::string_view key) {
    if (field) {
      const auto index = static_cast<std::size_t>(*field);
      if (state_[index] == State::kFree) {
        state_[index] = State::kSeen;
        return &fields_[index];
      }
    }
    return OtherMember(field, key);
  }
  // The object has ended: each missing key and each value of a kind its field
  // does not take is noted; the others are put in `values`.
  void Finish(SongFieldValues& values);
  // In the order they were met; their line is left 0 for the reader to set.
  const std::vector<InputProblem>& Problems() const { return problems_; }

  // Gives the texts read a copy of their own, before the reader's buffer
  // changes (BufferedBytes::BeforeFill).
  void KeepViews() {
    for (JsonField& field : fields_) field.text.Keep();
  }

 private:
  enum class State : unsigned char { kFree, kSeen, kIgnored };
  JsonField* OtherMember(std::optional<SongField> field, std::string_view key);

  SongObjectRules rules_;
  TextOrigin origin_;
  bool ignoredFields_[kSongFieldCount] = {};
  std::vector<std::string> ignoredKeys_;  // those that name no field
  JsonField fields_[kSongFieldCount];
  State state_[kSongFieldCount] = {};
  std::vector<InputProblem> problems_;
};

}  // namespace quav
