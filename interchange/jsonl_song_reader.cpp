#include "interchange/jsonl_song_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "interchange/input_signature.h"
#include "platform/text/ascii_text.h"
#include "platform/text/message_text.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

constexpr int kEnd = BufferedBytes::kEnd;
// Values nested deeper than this are refused rather than followed.
constexpr int kMaxDepth = 64;
// How far ahead a number is looked for whole before it is read a part at a
// time.
constexpr std::size_t kQuickNumberLook = 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Thrown inside the reader when a line is not JSON; Next catches it.
struct JsonSyntaxError {
  std::int64_t column;
  std::string what;
};

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// What ends a run of a string's ordinary characters: its closing quote, an
// escape, and the control characters (LF among them) it may not hold.
constexpr ByteStops kStringStops = MakeByteStops("\"\\", 2, 0x20);

std::string Described(int c) {
  if (c == kEnd) return "the end of the input";
  if (c == '\n') return "the end of the line";
  if (c < 0x20 || c >= 0x7F) {
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(c));
    return text;
  }
  return std::string("'") + static_cast<char>(c) + "'";
}

}  // namespace

JsonlSongReader::JsonlSongReader(ByteSource& source, const ReaderOptions& options)
    : in_(source), lossy_(options.lossy), origin_(options.origin) {
  for (const std::string& name : options.ignoredColumns) {
    if (const std::optional<SongField> field = SongFieldNamed(name, false)) {
      ignoredFields_[static_cast<std::size_t>(*field)] = true;
    } else {
      ignoredKeys_.push_back(name);
    }
  }
  // The texts read view the buffer until it is filled again.
  in_.BeforeFill([this] {
    key_.text.Keep();
    scratch_.text.Keep();
    nested_.text.Keep();
    for (Value& field : fields_) field.text.Keep();
  });
}

void JsonlSongReader::Fail(const std::string& what) const {
  throw JsonSyntaxError{column_ + 1, what};
}

// JSON's blanks; LF ends a record, except in an array.
void JsonlSongReader::SkipSomeBlanks() {
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || (array_ && c == '\n'); c = Peek()) {
    Get();
    if (c == '\n') {
      ++line_;
      column_ = 0;
    }
  }
}

void JsonlSongReader::Unexpected(char c) {
  Fail(std::string("expected '") + c + "', found " + Described(Peek()));
}

void JsonlSongReader::SkipToLineEnd() {
  for (int c = Get(); c != kEnd; c = Get()) {
    if (c == '\n') {
      ++line_;
      break;
    }
  }
}

char32_t JsonlSongReader::ReadHex4() {
  char32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = Peek();
    const int digit = c == kEnd ? -1 : HexDigitValue(static_cast<char>(c));
    if (digit < 0) Fail("\\u needs four hex digits, found " + Described(c));
    Get();
    value = value * 16 + static_cast<char32_t>(digit);
  }
  return value;
}

void JsonlSongReader::ReadString(FieldText& text) {
  text.Clear();
  Expect('"');
  for (;;) {
    // Up to the closing quote the characters are a view of the buffer, unless
    // an escape or the buffer's end breaks them.
    const std::string_view run = in_.TakeRun(kStringStops);
    column_ += static_cast<std::int64_t>(run.size());
    text.Take(run);
    int c = Peek();
    if (c == kEnd || c == '\n') Fail("unterminated string");
    if (c < 0x20) Fail("control character " + Described(c) + " in a string");
    if (c == '"') {
      Get();
      return;
    }
    if (c != '\\') continue;  // the run stopped at the end of the buffer
    Get();
    const std::int64_t escapeColumn = column_;
    c = Peek();
    const char* simple = std::strchr("\"\\/bfnrt", c);
    if (c != kEnd && c != 0 && simple != nullptr) {
      Get();
      static constexpr char kDecoded[] = "\"\\/\b\f\n\r\t";
      text.Put(kDecoded[simple - "\"\\/bfnrt"]);
      continue;
    }
    if (c != 'u') Fail("invalid escape: backslash then " + Described(c));
    Get();
    char32_t ch = ReadHex4();
    auto loneSurrogate = [&] {
      throw JsonSyntaxError{escapeColumn, "lone surrogate in a \\u escape"};
    };
    if (ch >= 0xDC00 && ch <= 0xDFFF) loneSurrogate();
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      if (Peek() != '\\') loneSurrogate();
      Get();
      if (Peek() != 'u') loneSurrogate();
      Get();
      char32_t low = ReadHex4();
      if (low < 0xDC00 || low > 0xDFFF) loneSurrogate();
      ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
    }
    std::string encoded;
    AppendUtf8(encoded, ch);
    text.Put(encoded);
  }
}

void JsonlSongReader::ReadNumber(FieldText& text) {
  text.Clear();
  // Nearly every number is a few digits (a level, a song's number) followed,
  // within what is buffered, by what ends it: taken at once.
  {
    const std::string_view ahead = in_.Ahead(kQuickNumberLook);
    std::size_t length = 0;
    while (length < ahead.size() && IsDigit(static_cast<unsigned char>(ahead[length]))) ++length;
    const bool ended = length < ahead.size();
    if (ended && length > 0 && (length == 1 || ahead[0] != '0')) {
      const char next = ahead[length];
      if (next != '.' && next != 'e' && next != 'E') {
        text.Take(in_.Take(length));
        column_ += static_cast<std::int64_t>(length);
        return;
      }
    }
  }
  // A number's bytes are a view of the buffer too.
  auto take = [&] {
    text.Take(in_.TakeByte());
    ++column_;
  };
  auto digits = [&] {
    if (!IsDigit(Peek())) Fail("expected a digit in a number, found " + Described(Peek()));
    do {
      const std::string_view run = in_.TakeWhile([](unsigned char c) { return IsDigit(c); });
      text.Take(run);
      column_ += static_cast<std::int64_t>(run.size());
    } while (in_.Buffered() == 0 && IsDigit(Peek()));  // the run stopped at the buffer's end
  };
  if (Peek() == '-') take();
  if (Peek() == '0') {
    take();
  } else {
    digits();
  }
  if (Peek() == '.') {
    take();
    digits();
  }
  if (Peek() == 'e' || Peek() == 'E') {
    take();
    if (Peek() == '+' || Peek() == '-') take();
    digits();
  }
}

void JsonlSongReader::ReadLiteral(const char* word) {
  for (const char* p = word; *p != '\0'; ++p) {
    if (Peek() != static_cast<unsigned char>(*p)) Fail(std::string("invalid literal, expected ") + word);
    Get();
  }
}

void JsonlSongReader::ReadValue(Value& value, int depth) {
  if (depth > kMaxDepth) Fail("values nested too deeply");
  int c = Peek();
  value.kind = Kind::kOther;
  value.text.Clear();
  if (c == '"') {
    value.kind = Kind::kString;
    ReadString(value.text);
  } else if (c == '-' || IsDigit(c)) {
    value.kind = Kind::kNumber;
    ReadNumber(value.text);
  } else if (c == 't') {
    ReadLiteral("true");
  } else if (c == 'f') {
    ReadLiteral("false");
  } else if (c == 'n') {
    value.kind = Kind::kNull;
    ReadLiteral("null");
  } else if (c == '[' || c == '{') {
    const bool object = c == '{';
    const char close = object ? '}' : ']';
    Get();
    SkipBlanks();
    if (Peek() == close) {
      Get();
      return;
    }
    // What is inside is only checked, one value after another.
    Value& inner = nested_;
    for (;;) {
      SkipBlanks();
      if (object) {
        if (Peek() != '"') Fail("expected a key in quotes, found " + Described(Peek()));
        ReadString(inner.text);
        SkipBlanks();
        Expect(':');
        SkipBlanks();
      }
      ReadValue(inner, depth + 1);
      SkipBlanks();
      if (Peek() == close) break;
      if (Peek() != ',') {
        Fail(std::string("expected ',' or '") + close + "', found " + Described(Peek()));
      }
      Get();
    }
    Get();
  } else {
    Fail("expected a value, found " + Described(c));
  }
}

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
    in_.Take(kLength);
    column_ += static_cast<std::int64_t>(kLength);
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

bool JsonlSongReader::IgnoredKey() const {
  if (ignoredKeys_.empty() || key_.text.Cut()) return false;
  return std::find(ignoredKeys_.begin(), ignoredKeys_.end(), key_.text.Text()) !=
         ignoredKeys_.end();
}

void JsonlSongReader::ReadObject() {
  for (bool& seen : seen_) seen = false;
  Expect('{');
  SkipBlanks();
  if (Peek() == '}') {
    Get();
    return;
  }
  for (;;) {
    SkipBlanks();
    std::optional<SongField> field = TakeSongKey();
    if (!field) {
      if (Peek() != '"') Fail("expected a key in quotes, found " + Described(Peek()));
      ReadString(key_.text);
      SkipBlanks();
      Expect(':');
      if (!key_.text.Cut()) field = SongFieldNamed(key_.text.Text(), false);
    }
    SkipBlanks();
    const std::size_t index = field ? static_cast<std::size_t>(*field) : 0;
    if (field ? ignoredFields_[index] : IgnoredKey()) {
      ReadValue(scratch_, 1);
    } else if (!field || seen_[index]) {
      ReadValue(scratch_, 1);
      // A key that names a field is that field's name, however it was written.
      if (field) {
        problems_.push_back({rowLine_, "duplicate key " + InQuotes(SongFieldName(*field))});
      } else {
        const std::string_view key = key_.text.Text();
        problems_.push_back({rowLine_,
                             "unknown key " + InQuotes(key) +
                                 ProblemAdvice(InputProblemKind::kUnknownColumn, origin_, key),
                             std::nullopt, InputProblemKind::kUnknownColumn, std::string(key)});
      }
    } else {
      seen_[index] = true;
      ReadValue(fields_[index], 1);
    }
    SkipBlanks();
    if (Peek() == '}') break;
    if (Peek() != ',') Fail("expected ',' or '}', found " + Described(Peek()));
    Get();
  }
  Get();
}

bool JsonlSongReader::StartsArray() {
  // Lines of blanks may come before the array, as before the first object.
  array_ = true;
  SkipBlanks();
  array_ = Peek() == '[';
  if (array_) Get();
  return array_;
}

bool JsonlSongReader::ReadElement() {
  SkipBlanks();
  if (Peek() != ']') {
    if (element_ > 0) {
      if (Peek() != ',') Fail("expected ',' or ']', found " + Described(Peek()));
      Get();
      SkipBlanks();
    }
    ++element_;
    rowLine_ = line_;
    ReadObject();
    return true;
  }
  Get();
  SkipBlanks();
  if (Peek() != kEnd) Fail("text after the array: " + Described(Peek()));
  return false;
}

bool JsonlSongReader::Next(EncodedSong& song, std::vector<InputProblem>& problems) {
  if (ended_) return false;
  problems_.clear();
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
          {line_, (element_ > 0 ? "element " + std::to_string(element_) + ": " : std::string()) +
                      "malformed JSON at column " + std::to_string(error.column) + ": " +
                      error.what});
      return true;
    }
    FinishSong(song, problems, "element " + std::to_string(element_) + ": ");
    return true;
  }
  for (;;) {
    rowLine_ = line_;
    column_ = 0;
    SkipBlanks();
    if (Peek() == kEnd) return false;
    if (Peek() != '\n') break;
    Get();
    ++line_;  // a blank line
  }
  try {
    ReadObject();
    SkipBlanks();
    if (Peek() != '\n' && Peek() != kEnd) Fail("text after the object: " + Described(Peek()));
    if (Get() == '\n') ++line_;
  } catch (const JsonSyntaxError& error) {
    problems.push_back({rowLine_, "malformed JSON at column " + std::to_string(error.column) +
                                      ": " + error.what});
    SkipToLineEnd();
    return true;
  }
  FinishSong(song, problems, "");
  return true;
}

void JsonlSongReader::FinishSong(EncodedSong& song, std::vector<InputProblem>& problems,
                                 const std::string& prefix) {
  SongFieldValues values;
  auto given = [this](SongField field) -> const Value* {
    const std::size_t index = static_cast<std::size_t>(field);
    return seen_[index] ? &fields_[index] : nullptr;
  };
  for (SongField required : {SongField::kLevel, SongField::kTitle}) {
    if (given(required) == nullptr) {
      problems_.push_back({rowLine_, "missing key " + InQuotes(std::string(SongFieldName(required)))});
    }
  }
  // number is ignored whatever it holds: songs are numbered by position.
  if (const Value* level = given(SongField::kLevel); level) {
    if (level->kind != Kind::kString && level->kind != Kind::kNumber) {
      problems_.push_back({rowLine_, "level must be a number or a string", SongField::kLevel});
    } else {
      values.level = &level->text;
    }
  }
  const FieldText** texts[] = {&values.title, &values.clue, &values.lyrics};
  const SongField textFields[] = {SongField::kTitle, SongField::kClue, SongField::kLyrics};
  for (std::size_t i = 0; i < 3; ++i) {
    const Value* text = given(textFields[i]);
    if (text == nullptr) continue;
    // A number is a text as written (a title 1999); a null clue or lyrics is
    // an empty one, as a table's empty cell comes out.
    if (text->kind == Kind::kString || text->kind == Kind::kNumber) {
      *texts[i] = &text->text;
    } else if (text->kind != Kind::kNull || textFields[i] == SongField::kTitle) {
      problems_.push_back({rowLine_,
                           std::string(SongFieldName(textFields[i])) + " must be a string",
                           textFields[i]});
    }
  }
  const std::size_t first = problems.size();
  problems.insert(problems.end(), problems_.begin(), problems_.end());
  SongFromFields(values, rowLine_, lossy_, song, problems, origin_);
  for (std::size_t i = first; i < problems.size(); ++i) problems[i].text.insert(0, prefix);
}

}  // namespace quav
