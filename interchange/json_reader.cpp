#include "interchange/json_reader.h"

#include <cstdio>
#include <cstring>

#include "platform/text/ascii_text.h"
#include "platform/text/utf8.h"

namespace quav {
namespace {

// How far ahead a number is looked for whole before it is read a part at a
// time.
constexpr std::size_t kQuickNumberLook = 16;

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// What ends a run of a string's ordinary characters: its closing quote, an
// escape, and the control characters (LF among them) it may not hold.
constexpr ByteStops kStringStops = MakeByteStops("\"\\", 2, 0x20);

}  // namespace

std::string JsonReader::Described(int c) {
  if (c == kEnd) return "the end of the input";
  if (c == '\n') return "the end of the line";
  if (c < 0x20 || c >= 0x7F) {
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", static_cast<unsigned>(c));
    return text;
  }
  return std::string("'") + static_cast<char>(c) + "'";
}

void JsonReader::Fail(const std::string& what) const {
  throw JsonSyntaxError{column_ + 1, static_cast<std::int64_t>(in_.Taken()) + 1, what};
}

void JsonReader::SkipSomeBlanks() {
  for (int c = Peek(); c == ' ' || c == '\t' || c == '\r' || (lineEndsAreBlanks_ && c == '\n');
       c = Peek()) {
    Get();
    if (c == '\n') StartNextLine();
  }
}

void JsonReader::Unexpected(char c) {
  Fail(std::string("expected '") + c + "', found " + Described(Peek()));
}

void JsonReader::SkipToLineEnd() {
  for (int c = Get(); c != kEnd; c = Get()) {
    if (c == '\n') {
      StartNextLine();
      break;
    }
  }
}

char32_t JsonReader::ReadHex4() {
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

void JsonReader::ReadString(FieldText& text) {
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
    // Named at the backslash of the escape, on this same line.
    auto loneSurrogate = [&] {
      const std::int64_t back = column_ - escapeColumn;
      throw JsonSyntaxError{escapeColumn, static_cast<std::int64_t>(in_.Taken()) - back,
                            "lone surrogate in a \\u escape"};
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

void JsonReader::ReadNumber(FieldText& text) {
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
        text.Take(Take(length));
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

void JsonReader::ReadLiteral(const char* word) {
  for (const char* p = word; *p != '\0'; ++p) {
    if (Peek() != static_cast<unsigned char>(*p)) {
      Fail(std::string("invalid literal, expected ") + word);
    }
    Get();
  }
}

void JsonReader::ReadOtherValue(JsonField& value, int depth) {
  if (depth > maxDepth_) Fail("values nested too deeply");
  int c = Peek();
  value.text.Clear();
  if (c == '"') {
    value.kind = JsonKind::kString;
    ReadString(value.text);
  } else if (c == '-' || IsDigit(c)) {
    value.kind = JsonKind::kNumber;
    ReadNumber(value.text);
  } else if (c == 't') {
    value.kind = JsonKind::kTrue;
    ReadLiteral("true");
  } else if (c == 'f') {
    value.kind = JsonKind::kFalse;
    ReadLiteral("false");
  } else if (c == 'n') {
    value.kind = JsonKind::kNull;
    ReadLiteral("null");
  } else if (c == '[' || c == '{') {
    value.kind = JsonKind::kCompound;
    const bool object = c == '{';
    const char close = object ? '}' : ']';
    Get();
    SkipBlanks();
    if (Peek() == close) {
      Get();
      return;
    }
    // What is inside is only checked, one value after another.
    JsonField& inner = nested_;
    for (;;) {
      SkipBlanks();
      if (object) ReadKey(inner.text);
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

}  // namespace quav
