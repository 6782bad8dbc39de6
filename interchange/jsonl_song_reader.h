#pragma once
// Songs from JSON Lines: one JSON object (RFC 8259, strictly) a line, with
// the keys level and title, optionally clue and lyrics, and number, which is
// ignored. level is a number or a string; the texts are strings. Lines of
// blanks only are skipped; LF or CRLF line ends; a UTF-8 byte order mark at
// the start is skipped.

#include <cstdint>
#include <string>
#include <vector>

#include "interchange/buffered_bytes.h"
#include "interchange/song_fields.h"
#include "interchange/song_reader.h"

namespace quav {

class JsonlSongReader final : public SongReader {
 public:
  JsonlSongReader(ByteSource& source, bool lossy);
  bool Next(SongInput& song, std::vector<InputProblem>& problems) override;

 private:
  enum class Kind { kString, kNumber, kOther };
  struct Value {
    Kind kind = Kind::kOther;
    FieldText text;  // a string's characters or a number as written
  };

  int Peek() { return in_.Peek(); }
  int Get();
  void SkipBlanks();
  [[noreturn]] void Fail(const std::string& what) const;
  void Expect(char c);
  // Reads an object's members into fields_, noting in problems_ what is wrong
  // with them as song fields.
  void ReadObject();
  void ReadValue(Value& value, int depth);
  void ReadString(FieldText& text);
  void ReadNumber(FieldText& text);
  void ReadLiteral(const char* word);
  char32_t ReadHex4();
  void SkipToLineEnd();

  BufferedBytes in_;
  bool lossy_;
  bool started_ = false;
  std::int64_t line_ = 1;
  std::int64_t column_ = 0;  // bytes of the current line taken
  std::int64_t rowLine_ = 1;
  Value key_;
  Value scratch_;
  Value fields_[kSongFieldCount];
  bool seen_[kSongFieldCount] = {};
  std::vector<InputProblem> problems_;
};

}  // namespace quav
