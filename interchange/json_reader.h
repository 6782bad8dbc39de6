#pragma once
// The one JSON reader (RFC 8259, strictly), for the JSON Lines import and the
// web editor's request bodies alike: blanks, strings, numbers, literals and
// nested values, read from a BufferedBytes a byte at a time with the buffer's
// runs taken whole. A value's text views the buffer where it can (FieldText);
// its owner keeps those views across a fill (BufferedBytes::BeforeFill and
// KeepViews). Syntax errors are thrown as JsonSyntaxError, which says where.

#include <cstdint>
#include <string>

#include "interchange/buffered_bytes.h"
#include "interchange/song_fields.h"

namespace quav {

enum class JsonKind { kString, kNumber, kTrue, kFalse, kNull, kCompound };

// A value as read: a string's characters, a number as written; the rest only
// their kind (what is inside an array or an object is checked, not kept).
struct JsonField {
  JsonKind kind = JsonKind::kNull;
  FieldText text;
};

// Where the input stopped being JSON: the column of its line and the byte of
// the whole input, both from 1, and what was wrong.
struct JsonSyntaxError {
  std::int64_t column;
  std::int64_t byte;
  std::string what;
};

class JsonReader {
 public:
  static constexpr int kEnd = BufferedBytes::kEnd;

  // Reads `source` through a buffer of its own; values nested deeper than
  // `maxDepth` are refused rather than followed.
  JsonReader(ByteSource& source, int maxDepth) : in_(source), maxDepth_(maxDepth) {}

  BufferedBytes& In() { return in_; }
  int Peek() { return in_.Peek(); }
  int Get() {
    const int c = in_.Get();
    if (c != kEnd) ++column_;
    return c;
  }
  // Takes `count` bytes Ahead gave, all on this line.
  std::string_view Take(std::size_t count) {
    column_ += static_cast<std::int64_t>(count);
    return in_.Take(count);
  }

  // JSON's blanks; a line end too once SetLineEndsAreBlanks. Most often there
  // are none, which is told here, without a call.
  void SkipBlanks() {
    const int c = Peek();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') SkipSomeBlanks();
  }
  // JSON Lines ends a record at a line end; an array or a request body does not.
  void SetLineEndsAreBlanks(bool blanks) { lineEndsAreBlanks_ = blanks; }
  // The line being read, from 1, and the bytes of it taken.
  std::int64_t Line() const { return line_; }
  std::int64_t Column() const { return column_; }
  // A line end was taken: the next byte is column 1 of the next line.
  void StartNextLine() {
    ++line_;
    column_ = 0;
  }
  void StartLine() { column_ = 0; }
  // Takes the rest of the line, its LF included.
  void SkipToLineEnd();

  [[noreturn]] void Fail(const std::string& what) const;
  void Expect(char c) {
    if (Peek() != static_cast<unsigned char>(c)) Unexpected(c);
    Get();
  }
  [[noreturn]] void Unexpected(char c);

  // A value whose first byte is next; `depth` counts the arrays and objects
  // it stands in, from 1 for an object's member. A string or a number,
  // nearly every member's value, is told here, without a call.
  void ReadValue(JsonField& value, int depth) {
    const int c = Peek();
    if (depth <= maxDepth_) {
      if (c == '"') {
        value.kind = JsonKind::kString;
        ReadString(value.text);
        return;
      }
      if (c == '-' || (c >= '0' && c <= '9')) {
        value.kind = JsonKind::kNumber;
        ReadNumber(value.text);
        return;
      }
    }
    ReadOtherValue(value, depth);
  }
  void ReadString(FieldText& text);
  // An object's key in quotes and the colon after it; the value is next.
  void ReadKey(FieldText& key) {
    if (Peek() != '"') Fail("expected a key in quotes, found " + Described(Peek()));
    ReadString(key);
    SkipBlanks();
    Expect(':');
    SkipBlanks();
  }
  // An object, its opening brace next: `member()` reads each member, its key
  // and its value, from the key's first byte on; the braces, the blanks and
  // the commas between are read here.
  template <typename Member>
  void ReadMembers(Member member) {
    Expect('{');
    SkipBlanks();
    if (Peek() == '}') {
      Get();
      return;
    }
    for (;;) {
      SkipBlanks();
      member();
      SkipBlanks();
      if (Peek() == '}') break;
      if (Peek() != ',') Fail("expected ',' or '}', found " + Described(Peek()));
      Get();
    }
    Get();
  }
  void ReadNumber(FieldText& text);
  void ReadLiteral(const char* word);

  // Gives the texts the reader itself views through a copy of their own.
  void KeepViews() { nested_.text.Keep(); }

  // A byte as an error message names it: 'x', byte 0x01, the end of the line.
  static std::string Described(int c);

 private:
  void SkipSomeBlanks();
  void ReadOtherValue(JsonField& value, int depth);
  char32_t ReadHex4();

  BufferedBytes in_;
  int maxDepth_;
  bool lineEndsAreBlanks_ = false;
  std::int64_t line_ = 1;
  std::int64_t column_ = 0;  // bytes of the current line taken
  JsonField nested_;         // what an array or an object holds, checked only
};

}  // namespace quav
