#pragma once
// What the CSV and JSON Lines readers share: the names of the fields, the
// level as text, and a text field checked and converted to stored bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/song_reader.h"

namespace quav {

enum class SongField { kNumber, kLevel, kTitle, kClue, kLyrics };
inline constexpr std::size_t kSongFieldCount = 5;

// The most bytes of one field a reader keeps. Far above any text that fits a
// record even when escaped, it bounds the memory an absurd field can take.
inline constexpr std::size_t kFieldKeepLimit = 64 * 1024;

std::string_view SongFieldName(SongField field);
// The field `name` names, exactly or ignoring ASCII case.
std::optional<SongField> SongFieldNamed(std::string_view name, bool ignoreCase);

// A field's text as read, with whether it ran past kFieldKeepLimit (and was
// cut there).
struct FieldText {
  std::string text;
  bool cut = false;

  void Clear() {
    text.clear();
    cut = false;
  }
  void Put(char c) {
    if (text.size() < kFieldKeepLimit) {
      text.push_back(c);
    } else {
      cut = true;
    }
  }
  void Put(std::string_view run) {
    const std::size_t room = kFieldKeepLimit - text.size();
    if (run.size() > room) {
      cut = true;
      run = run.substr(0, room);
    }
    text.append(run);
  }
};

// The stored level byte for "1".."5", a level's name in any case, or a
// whole number 1 to 5 as tools write floating point ("1.0", "1e0").
std::optional<char> LevelFromText(std::string_view text);

// Checks the fields of one row and fills `song` from them; appends a problem
// for each field that is wrong. An absent clue or lyrics is null, and empty;
// a null level or title (absent, which the caller reports) makes no song.
// True when the row is a song.
struct SongFieldValues {
  const FieldText* level = nullptr;
  const FieldText* title = nullptr;
  const FieldText* clue = nullptr;
  const FieldText* lyrics = nullptr;
};
// Where the texts come from, for what a problem says to do: a file can be
// saved as UTF-8 or named with --encoding, an argument cannot, and an
// editor's form has neither --encoding nor --lossy.
enum class TextOrigin { kFile, kCommandLine, kEditor };
bool SongFromFields(const SongFieldValues& values, std::int64_t line, bool lossy, SongInput& song,
                    std::vector<InputProblem>& problems, TextOrigin origin = TextOrigin::kFile);

// `level "7" is not 1 to 5`.
std::string BadLevelProblem(const FieldText& level);

}  // namespace quav
