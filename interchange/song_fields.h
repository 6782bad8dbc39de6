#pragma once
// What the CSV and JSON Lines readers share: the names of the fields, the
// level as text, and a text field checked and converted to stored bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/song_reader.h"

namespace quav {

enum class SongField : int { kNumber, kLevel, kTitle, kClue, kLyrics };
inline constexpr std::size_t kSongFieldCount = 5;

// The most bytes of one field a reader keeps. Far above any text that fits a
// record even when escaped, it bounds the memory an absurd field can take.
inline constexpr std::size_t kFieldKeepLimit = 64 * 1024;

// The levels' names in lower case, in the order of their levels, '1' first.
inline constexpr std::array<std::string_view, 5> kLevelNames = {"beginner", "intermediate",
                                                                "advanced", "expert", "bonus"};

std::string_view SongFieldName(SongField field);
// The field `name` names, exactly or ignoring ASCII case.
std::optional<SongField> SongFieldNamed(std::string_view name, bool ignoreCase);

// A field's text as read, with whether it ran past kFieldKeepLimit (and was
// cut there). While a field is one unbroken run of a reader's buffer (most
// CSV fields, JSON strings without an escape) it is a view of those bytes,
// not a copy; an escape, or the buffer about to change (Keep), gives it a copy
// of its own.
class FieldText {
 public:
  std::string_view Text() const { return own_ ? std::string_view(kept_) : view_; }
  bool Cut() const { return cut_; }

  void Clear() {
    view_ = {};
    kept_.clear();
    own_ = false;
    cut_ = false;
  }
  // Appends bytes of the reader's buffer: a run that goes on where the view
  // ends lengthens it. The caller calls Keep before those bytes change.
  void Take(std::string_view run) {
    if (!own_ && view_.empty() && run.size() <= kFieldKeepLimit) {
      view_ = run;  // a field's first run, by far the most common
      return;
    }
    TakeMore(run);
  }
  // Appends a copy of bytes that are not the buffer's next ones (an escape's
  // character, a value given as text).
  void Put(std::string_view run) {
    Keep();
    const std::size_t room = kFieldKeepLimit - kept_.size();
    if (run.size() > room) {
      cut_ = true;
      run = run.substr(0, room);
    }
    kept_.append(run);
  }
  void Put(char c) { Put(std::string_view(&c, 1)); }
  // Gives the field a copy of the bytes it views.
  void Keep() {
    if (own_) return;
    kept_.assign(view_);
    view_ = {};
    own_ = true;
  }

 private:
  void TakeMore(std::string_view run) {
    if (!own_ && (view_.empty() || run.data() == view_.data() + view_.size())) {
      if (run.empty()) return;
      const std::size_t room = kFieldKeepLimit - view_.size();
      if (run.size() > room) {
        cut_ = true;
        run = run.substr(0, room);
      }
      view_ = view_.empty() ? run : std::string_view(view_.data(), view_.size() + run.size());
      return;
    }
    Put(run);
  }

  std::string_view view_;
  std::string kept_;  // the text once it is the field's own
  bool own_ = false;
  bool cut_ = false;
};

// The stored level byte for "1".."5", a level's name in any case, or a
// whole number 1 to 5 as tools write floating point ("1.0", "1e0").
std::optional<char> LevelFromText(std::string_view text);

// Checks the fields of one row and converts them into `song`'s record: the
// level, each text into its field (the one conversion, CP437 and scrambled,
// straight from the field's bytes), number 0. Appends a problem for each
// field that is wrong. An absent clue or lyrics is null, and empty; a null
// level or title (absent, which the caller reports) makes no song. True when
// the row is a song.
struct SongFieldValues {
  const FieldText* level = nullptr;
  const FieldText* title = nullptr;
  const FieldText* clue = nullptr;
  const FieldText* lyrics = nullptr;
};
bool SongFromFields(const SongFieldValues& values, std::int64_t line, bool lossy, EncodedSong& song,
                    std::vector<InputProblem>& problems, TextOrigin origin = TextOrigin::kFile);

// The words a problem of `kind` ends with for texts from `origin`: empty, or
// "; save the file as UTF-8, or name its encoding with --encoding", or
// " (--lossy stores a plain look-alike, or ?)", or for an unknown `column`
// ` (--ignore-column "genre" skips it)`.
std::string ProblemAdvice(InputProblemKind kind, TextOrigin origin, std::string_view column = {});

// What LevelFromText takes, said of a level it does not: `level "Easy" is
// not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus`.
std::string BadLevelText(std::string_view typed);
std::string BadLevelProblem(const FieldText& level);

}  // namespace quav
