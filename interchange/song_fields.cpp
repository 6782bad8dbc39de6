/*
 * Turns the fields of one song, as text, into the bytes of a stored record, and words the problems
 * met on the way. SongFromFields drives it: the level goes through LevelFromText, which tries a
 * digit, then a name, then a small number parser, and each text is converted straight into its
 * place in the record. A field that fails is reported and the remaining ones are still checked, so
 * one call can report several problems. The functions keep no state between calls; results go into
 * the caller's song and problem list, and the record counts as a song only when the call returns
 * true.
 */
#include "interchange/song_fields.h"

#include <algorithm>
#include <array>

#include "platform/text/ascii_text.h"
#include "platform/text/cp437_conversion.h"
#include "platform/text/message_text.h"
#include "songfile/scramble.h"
#include "songfile/song_record.h"

namespace quav {
namespace {

// The order must stay that of SongField, because the enum value is used as the index here and the
// index is cast back to the enum.
constexpr std::array<std::string_view, kSongFieldCount> kFieldNames = {"number", "level", "title",
                                                                       "clue", "lyrics"};

// Converts one text field straight into its place in `record`, empty when
// it is null or wrong; a problem names the field.
bool StoreText(SongField field, const FieldText* value, SongTextField place, bool lossy,
               TextOrigin origin, std::int64_t line, RecordBytes& record, Cp437StandIns& standIns,
               std::vector<InputProblem>& problems) {
  // A missing text is no error at this level. A missing title is refused by SongFromFields itself.
  if (value == nullptr) {
    SetStoredTextLength(record, place, 0);
    return true;
  }
  const StoredTextRoom room = TextRoom(record, place);
  // Conversion writes directly into the record, so a failure sets the length back to 0 and bytes
  // already written don't count as text.
  const auto fail = [&](std::string text, InputProblemKind kind = InputProblemKind::kOther) {
    SetStoredTextLength(record, place, 0);
    problems.push_back({line, std::string(SongFieldName(field)) + std::move(text), field, kind});
    return false;
  };
  // This must come before the conversion: a cut text is only the first 65536 bytes, which may end
  // inside a UTF-8 sequence and would then be reported as bad encoding instead of as too long.
  if (value->Cut()) {
    return fail(" is over " + std::to_string(kFieldKeepLimit) + " bytes, at most " +
                std::to_string(room.capacity) + " characters");
  }
  Cp437Problems problem;
  const std::size_t length = ConvertUtf8ToCp437(
      value->Text(), {.nullByte = NullByte::kSymbol, .lookAlikes = lossy, .fitTo = room.capacity},
      {.at = room.chars, .room = room.capacity, .shift = ScrambleOffset}, problem);
  if (problem.Any()) {
    // Invalid UTF-8 takes precedence when both kinds are found, so the advice is about the
    // encoding.
    const InputProblemKind kind =
        problem.invalidAt != 0 ? InputProblemKind::kInvalidUtf8 : InputProblemKind::kNoCp437Form;
    std::string text = ": " + DescribeCp437Problems(problem);
    text += ProblemAdvice(kind, origin);
    return fail(std::move(text), kind);
  }
  // The length can exceed the room, so the message can give the full count. It is tested last, so
  // a text with conversion problems gets only that message.
  if (length > room.capacity) {
    return fail(" is " + std::to_string(length) + " characters, at most " +
                std::to_string(room.capacity));
  }
  SetStoredTextLength(record, place, length);
  standIns += problem.standIns;
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a number in JSON's form (`1`, `1.0`, `10e-1`, `1E0`) when it
// is a whole number of at most four digits, as tools write an integer column
// they hold as floating point; none otherwise.
std::optional<int> SmallWholeNumber(std::string_view text) {
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  std::string digits;  // the significant digits, the point left out
  long exponent = 0;
  const std::size_t integerStart = i;
  while (i < text.size() && IsDigit(text[i])) digits.push_back(text[i++]);
  // At least one digit must stand before the point, so ".5" is refused.
  if (i == integerStart) return std::nullopt;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fractionStart = ++i;
    while (i < text.size() && IsDigit(text[i])) {
      digits.push_back(text[i++]);
      --exponent;
    }
    if (i == fractionStart) return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool down = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t exponentStart = i;
    long value = 0;
    while (i < text.size() && IsDigit(text[i])) {
      // Six exponent digits at most keep the value below a million, so the sum cannot overflow.
      if (i - exponentStart >= 6) return std::nullopt;
      value = value * 10 + (text[i++] - '0');
    }
    if (i == exponentStart) return std::nullopt;
    exponent += down ? -value : value;
  }
  if (i != text.size()) return std::nullopt;
  // For all zeros the search gives npos, and min turns that into erasing the whole string.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  // Moving trailing zeros into the exponent makes equal values look alike: "10e-1" starts as
  // digits "10" with exponent -1 and ends as "1" with exponent 0.
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  if (digits.empty()) return 0;
  // A negative exponent now means a real fraction: "1.5" is "15" with -1. The other test caps the
  // result at 9999, so stoi and the multiplying below stay in range; "12e3" has 2 + 3 = 5 digits
  // and is refused.
  if (exponent < 0 || static_cast<long>(digits.size()) + exponent > 4) return std::nullopt;
  int value = std::stoi(digits);
  for (long k = 0; k < exponent; ++k) value *= 10;
  return negative ? -value : value;
}

}  // namespace

std::string_view SongFieldName(SongField field) {
  return kFieldNames[static_cast<std::size_t>(field)];
}

std::optional<SongField> SongFieldNamed(std::string_view name, bool ignoreCase) {
  if (!ignoreCase) {
    // Every JSON Lines key comes here: told apart by length and first letter,
    // then compared whole with a name of that length, known when compiled.
    const auto is = [name](std::string_view known, SongField field) -> std::optional<SongField> {
      if (name == known) return field;
      return std::nullopt;
    };
    // The length is settled before name[0] is read, so an empty name never reaches that read.
    switch (name.size()) {
      case 4: return is("clue", SongField::kClue);
      case 5:
        return name[0] == 'l' ? is("level", SongField::kLevel) : is("title", SongField::kTitle);
      case 6:
        return name[0] == 'n' ? is("number", SongField::kNumber) : is("lyrics", SongField::kLyrics);
      default: return std::nullopt;
    }
  }
  for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
    if (ignoreCase ? NamesEqualIgnoringCase(name, kFieldNames[i]) : name == kFieldNames[i]) {
      return static_cast<SongField>(i);
    }
  }
  return std::nullopt;
}

std::optional<char> LevelFromText(std::string_view text) {
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '5') return text[0];
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    // The index gives the level: "expert" is at 3, so it becomes '4'.
    if (NamesEqualIgnoringCase(text, kLevelNames[i])) return static_cast<char>('1' + i);
  }
  if (const std::optional<int> value = SmallWholeNumber(text);
      value && *value >= 1 && *value <= 5) {
    return static_cast<char>('0' + *value);
  }
  return std::nullopt;
}

std::string ProblemAdvice(InputProblemKind kind, TextOrigin origin, std::string_view column) {
  // Advice is given only for origins where it applies; the other cases break out to the empty
  // string.
  switch (kind) {
    case InputProblemKind::kInvalidUtf8:
      if (origin == TextOrigin::kFile) {
        return "; save the file as UTF-8, or name its encoding with --encoding";
      }
      break;
    case InputProblemKind::kNoCp437Form:
      if (origin == TextOrigin::kFile || origin == TextOrigin::kCommandLine) {
        return " (--lossy stores a plain look-alike, or ?)";
      }
      break;
    case InputProblemKind::kUnknownColumn:
      if (origin == TextOrigin::kFile)
        return " (--ignore-column " + InQuotes(column) + " skips it)";
      break;
    case InputProblemKind::kOther: break;
  }
  return {};
}

std::string BadLevelText(std::string_view typed) {
  // The names as a person writes them, the capital first.
  std::string names;
  // Each name brings its separator in front, so the list can follow "1 to 5" directly.
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    names += i + 1 == kLevelNames.size() ? " or " : ", ";
    names += UpperAscii(kLevelNames[i][0]);
    names += kLevelNames[i].substr(1);
  }
  return "level " + InQuotes(typed) + " is not 1 to 5" + names;
}

std::string BadLevelProblem(const FieldText& level) { return BadLevelText(level.Text()); }

bool SongFromFields(const SongFieldValues& values, std::int64_t line, bool lossy, EncodedSong& song,
                    std::vector<InputProblem>& problems, TextOrigin origin) {
  song.line = line;
  song.standIns = {};
  bool ok = true;
  // No problem is added here, since the caller reports the absence, but the other fields are still
  // checked.
  if (values.level == nullptr || values.title == nullptr) ok = false;
  std::optional<char> level;
  // A cut level is not parsed and falls through to the bad level problem.
  if (values.level != nullptr && !values.level->Cut()) level = LevelFromText(values.level->Text());
  if (level) {
    SetStoredLevel(song.record, *level);
  } else if (values.level != nullptr) {
    problems.push_back({line, BadLevelProblem(*values.level), SongField::kLevel});
    ok = false;
  }
  // The &= always evaluates its right side, so an earlier failure does not stop later fields from
  // being checked; && would.
  ok &= StoreText(SongField::kTitle, values.title, SongTextField::kTitle, lossy, origin, line,
                  song.record, song.standIns, problems);
  ok &= StoreText(SongField::kClue, values.clue, SongTextField::kClue, lossy, origin, line,
                  song.record, song.standIns, problems);
  ok &= StoreText(SongField::kLyrics, values.lyrics, SongTextField::kLyrics, lossy, origin, line,
                  song.record, song.standIns, problems);
  SetStoredNumber(song.record, 0);
  return ok;
}

}  // namespace quav
