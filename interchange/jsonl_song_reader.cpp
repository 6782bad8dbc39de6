/*
 * Reads songs from JSON in either of two shapes, told apart on the first call of Next: one object
 * per line, or a single array of objects. Both go through ReadObject, which sorts an object's
 * members into song_, and FinishSong, which passes them on as a song or problems. The shapes
 * differ in recovery: after a syntax error, line input resumes on the next line, while an array
 * ends there. rowLine_ holds the line an object starts on, for its problems.
 */
#include "interchange/jsonl_song_reader.h"

#include <cstring>

#include "interchange/input_signature.h"
#include "platform/text/message_text.h"

namespace quav {
namespace {

constexpr int kEnd = BufferedBytes::kEnd;
// Values nested deeper than this are refused rather than followed.
constexpr int kMaxDepth = 64;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

JsonlSongReader::JsonlSongReader(ByteSource& source, const ReaderOptions& options)
    : json_(source, kMaxDepth), lossy_(options.lossy), origin_(options.origin) {
  for (const std::string& name : options.ignoredColumns) song_.Ignore(name);
  // The texts read view the buffer until it is filled again.
  in_.BeforeFill([this] {
    key_.Keep();
    scratch_.text.Keep();
    json_.KeepViews();
    song_.KeepViews();
  });
}

// A shortcut for keys written plainly with the colon right behind; it takes nothing unless it
// matches. Other spellings, such as a blank before the colon, give none, and ReadObject then reads
// the key in full.
std::optional<SongField> JsonlSongReader::TakeSongKey() {
  // The longest, "number": or "lyrics":, is nine bytes.
  const std::string_view ahead = in_.Ahead(9);
  if (ahead.size() < 3 || ahead[0] != '"') return std::nullopt;
  // Takes `quoted` (with its colon, of a length known when compiled, so the
  // compare is a load or two) when `ahead` starts with it.
  const auto take = [&](const auto& quoted, SongField field) -> std::optional<SongField> {
    constexpr std::size_t kLength = sizeof quoted - 1;
    if (ahead.size() < kLength || std::memcmp(ahead.data(), quoted, kLength) != 0) {
      return std::nullopt;
    }
    json_.Take(kLength);
    return field;
  };
  switch (ahead[1]) {
    case 'n': return take("\"number\":", SongField::kNumber);
    case 'l':
      if (std::optional<SongField> level = take("\"level\":", SongField::kLevel)) return level;
      return take("\"lyrics\":", SongField::kLyrics);
    case 't': return take("\"title\":", SongField::kTitle);
    case 'c': return take("\"clue\":", SongField::kClue);
    default: return std::nullopt;
  }
}

void JsonlSongReader::ReadObject() {
  song_.Start();
  json_.ReadMembers([this] {
    std::optional<SongField> field = TakeSongKey();
    std::string_view key;
    if (field) {
      // ReadKey skips the blanks after the colon itself; the shortcut has taken only the colon.
      json_.SkipBlanks();
    } else {
      json_.ReadKey(key_);
      key = key_.Text();
      if (!key_.Cut()) field = SongFieldNamed(key, false);
    }
    // The key may view the buffer, so it is used before ReadValue can cause a fill. A member
    // without a slot is still parsed, into scratch_, to check its syntax and move past it.
    JsonField* slot = song_.Member(field, key);
    json_.ReadValue(slot ? *slot : scratch_, 1);
  });
}

bool JsonlSongReader::StartsArray() {
  // Lines of blanks may come before the array, as before the first object.
  json_.SetLineEndsAreBlanks(true);
  json_.SkipBlanks();
  array_ = json_.Peek() == '[';
  // From here on a line end is a blank only within an array; otherwise it ends a record.
  json_.SetLineEndsAreBlanks(array_);
  if (array_) json_.Get();
  return array_;
}

bool JsonlSongReader::ReadElement() {
  json_.SkipBlanks();
  if (json_.Peek() != ']') {
    if (element_ > 0) {
      if (json_.Peek() != ',') {
        json_.Fail("expected ',' or ']', found " + JsonReader::Described(json_.Peek()));
      }
      json_.Get();
      json_.SkipBlanks();
    }
    // Counted before the object is read, so that a syntax error inside it names this element, from
    // 1.
    ++element_;
    rowLine_ = json_.Line();
    ReadObject();
    return true;
  }
  json_.Get();
  json_.SkipBlanks();
  if (json_.Peek() != kEnd) {
    json_.Fail("text after the array: " + JsonReader::Described(json_.Peek()));
  }
  return false;
}

bool JsonlSongReader::Next(EncodedSong& song, std::vector<InputProblem>& problems) {
  if (ended_) return false;
  if (!started_) {
    started_ = true;
    if (std::optional<std::string> foreign = ForeignInputProblem(in_)) {
      problems.push_back({1, *foreign});
      ended_ = true;
      return false;
    }
    in_.SkipPrefix(kByteOrderMark);
    StartsArray();
  }
  if (array_) {
    try {
      if (!ReadElement()) {
        ended_ = true;
        return false;
      }
    } catch (const JsonSyntaxError& error) {
      // Where the next element starts is not known: the reading ends here.
      ended_ = true;
      problems.push_back(
          {json_.Line(),
           (element_ > 0 ? "element " + std::to_string(element_) + ": " : std::string()) +
               "malformed JSON at column " + std::to_string(error.column) + ": " + error.what});
      // True although the reading has ended, so the problem is reported like any bad row's; the
      // next call returns false.
      return true;
    }
    FinishSong(song, problems, "element " + std::to_string(element_) + ": ");
    return true;
  }
  for (;;) {
    rowLine_ = json_.Line();
    json_.StartLine();
    json_.SkipBlanks();
    if (json_.Peek() == kEnd) return false;
    if (json_.Peek() != '\n') break;
    json_.Get();
    json_.StartNextLine();  // a blank line
  }
  try {
    ReadObject();
    json_.SkipBlanks();
    if (json_.Peek() != '\n' && json_.Peek() != kEnd) {
      json_.Fail("text after the object: " + JsonReader::Described(json_.Peek()));
    }
    if (json_.Get() == '\n') json_.StartNextLine();
  } catch (const JsonSyntaxError& error) {
    problems.push_back(
        {rowLine_, "malformed JSON at column " + std::to_string(error.column) + ": " + error.what});
    // ReadObject looks at a byte before taking it and takes no LF in this mode, so what is skipped
    // is the rest of the faulty line and the next object is kept.
    json_.SkipToLineEnd();
    return true;
  }
  FinishSong(song, problems, "");
  return true;
}

void JsonlSongReader::FinishSong(EncodedSong& song, std::vector<InputProblem>& problems,
                                 const std::string& prefix) {
  SongFieldValues values;
  song_.Finish(values);
  // Problems from here on are this object's; only they get the prefix, such as "element 3: ".
  const std::size_t first = problems.size();
  for (const InputProblem& problem : song_.Problems()) {
    problems.push_back(problem);
    problems.back().line = rowLine_;
  }
  SongFromFields(values, rowLine_, lossy_, song, problems, origin_);
  for (std::size_t i = first; i < problems.size(); ++i) problems[i].text.insert(0, prefix);
}

}  // namespace quav
