#include "interchange/song_fields.h"

#include <array>

#include "interchange/stored_text.h"
#include "platform/text/message_text.h"
#include "songfile/song_record.h"

namespace quav {
namespace {

constexpr std::array<std::string_view, kSongFieldCount> kFieldNames = {"number", "level", "title",
                                                                      "clue", "lyrics"};
// In the order of their levels, '1' first.
constexpr std::array<std::string_view, 5> kLevelNames = {"beginner", "intermediate", "advanced",
                                                         "expert", "bonus"};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != lower[i]) return false;
  }
  return true;
}

// Converts one text field into `stored`; a problem names the field.
bool StoreText(SongField field, const FieldText* value, std::size_t capacity, bool lossy,
               std::int64_t line, std::string& stored, std::vector<InputProblem>& problems) {
  stored.clear();
  if (value == nullptr) return true;
  const std::string name(SongFieldName(field));
  if (value->cut) {
    problems.push_back({line, name + " is over " + std::to_string(kFieldKeepLimit) +
                                  " bytes, at most " + std::to_string(capacity) + " characters"});
    return false;
  }
  std::string problem;
  AppendUtf8AsStored(stored, problem, value->text, lossy);
  if (!problem.empty()) {
    stored.clear();
    problems.push_back({line, name + ": " + problem});
    return false;
  }
  if (stored.size() > capacity) {
    problems.push_back({line, name + " is " + std::to_string(stored.size()) +
                                  " characters, at most " + std::to_string(capacity)});
    stored.clear();
    return false;
  }
  return true;
}

}  // namespace

std::string_view SongFieldName(SongField field) {
  return kFieldNames[static_cast<std::size_t>(field)];
}

std::optional<SongField> SongFieldNamed(std::string_view name, bool ignoreCase) {
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (ignoreCase ? EqualIgnoringCase(name, kFieldNames[i]) : name == kFieldNames[i]) {
      return static_cast<SongField>(i);
    }
  }
  return std::nullopt;
}

std::optional<char> LevelFromText(std::string_view text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0];
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    if (EqualIgnoringCase(text, kLevelNames[i])) return static_cast<char>('1' + i);
  }
  return std::nullopt;
}

std::string BadLevelProblem(const FieldText& level) {
  return "level " + InQuotes(level.text) + " is not 1 to 5";
}

bool SongFromFields(const SongFieldValues& values, std::int64_t line, bool lossy, SongInput& song,
                    std::vector<InputProblem>& problems) {
  song.line = line;
  bool ok = true;
  if (values.level == nullptr || values.title == nullptr) ok = false;
  std::optional<char> level;
  if (values.level != nullptr && !values.level->cut) level = LevelFromText(values.level->text);
  if (level) {
    song.level = *level;
  } else if (values.level != nullptr) {
    problems.push_back({line, BadLevelProblem(*values.level)});
    ok = false;
  }
  constexpr std::size_t kClueCapacity = decltype(SongRecord::Clue)::kCapacity;
  constexpr std::size_t kLyricsCapacity = decltype(SongRecord::Lyrics)::kCapacity;
  ok &= StoreText(SongField::kTitle, values.title, kTitleCapacity, lossy, line, song.title, problems);
  ok &= StoreText(SongField::kClue, values.clue, kClueCapacity, lossy, line, song.clue, problems);
  ok &= StoreText(SongField::kLyrics, values.lyrics, kLyricsCapacity, lossy, line, song.lyrics,
                  problems);
  return ok;
}

}  // namespace quav
