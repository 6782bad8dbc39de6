#pragma once
// Songs from JSON Lines: one JSON object (RFC 8259, strictly) a line, with
// the keys level and title, optionally clue and lyrics, and number, which is
// ignored whatever it holds. Or one JSON array of such objects, over any
// number of lines, as sqlite3's .mode json and pandas' orient="records"
// write: its problems name the element. level is a number (1.0 and 1e0 are
// 1) or a string; the texts are strings, or numbers taken as written; a null
// clue or lyrics is empty. Lines of blanks only are skipped; LF or CRLF line
// ends; a UTF-8 byte order mark at the start is skipped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interchange/buffered_bytes.h"
#include "interchange/song_fields.h"
#include "interchange/song_reader.h"

namespace quav {

class JsonlSongReader final : public SongReader {
 public:
  JsonlSongReader(ByteSource& source, const ReaderOptions& options);
  using SongReader::Next;
  bool Next(EncodedSong& song, std::vector<InputProblem>& problems) override;

 private:
  enum class Kind { kString, kNumber, kNull, kOther };
  struct Value {
    Kind kind = Kind::kOther;
    FieldText text;  // a string's characters or a number as written
  };

  int Peek() { return in_.Peek(); }
  int Get() {
    const int c = in_.Get();
    if (c != BufferedBytes::kEnd) ++column_;
    return c;
  }
  // JSON's blanks, and in an array also line ends. Most often there are none,
  // which is told here, without a call.
  void SkipBlanks() {
    const int c = Peek();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') SkipSomeBlanks();
  }
  void SkipSomeBlanks();
  // Whether the input is one JSON array, which is then entered.
  bool StartsArray();
  // Reads the array's next element into fields_; false after its end.
  bool ReadElement();
  // Checks the object read and fills `song`; problems go to `problems`,
  // each after `prefix`.
  void FinishSong(EncodedSong& song, std::vector<InputProblem>& problems, const std::string& prefix);
  [[noreturn]] void Fail(const std::string& what) const;
  void Expect(char c) {
    if (Peek() != static_cast<unsigned char>(c)) Unexpected(c);
    Get();
  }
  [[noreturn]] void Unexpected(char c);
  // One of the song's keys, unescaped, with its colon straight after, taken
  // whole from the buffer (as nearly every key is); none, and nothing taken,
  // for any other key or form, which ReadObject then reads a byte at a time
  // into key_.
  std::optional<SongField> TakeSongKey();
  // Reads an object's members into fields_, noting in problems_ what is wrong
  // with them as song fields.
  void ReadObject();
  // Whether key_, not a song's, is one of the keys not read.
  bool IgnoredKey() const;
  void ReadValue(Value& value, int depth);
  void ReadString(FieldText& text);
  void ReadNumber(FieldText& text);
  void ReadLiteral(const char* word);
  char32_t ReadHex4();
  void SkipToLineEnd();

  BufferedBytes in_;
  bool lossy_;
  TextOrigin origin_;
  // The keys not read (ReaderOptions::ignoredColumns): the song's own by
  // field, any other by name.
  bool ignoredFields_[kSongFieldCount] = {};
  std::vector<std::string> ignoredKeys_;
  bool started_ = false;
  bool ended_ = false;
  bool array_ = false;
  std::int64_t element_ = 0;  // of the array, from 1
  std::int64_t line_ = 1;
  std::int64_t column_ = 0;  // bytes of the current line taken
  std::int64_t rowLine_ = 1;
  // Every text a read may view the buffer through (BeforeFill keeps them).
  Value key_;
  Value scratch_;
  Value nested_;
  Value fields_[kSongFieldCount];
  bool seen_[kSongFieldCount] = {};
  std::vector<InputProblem> problems_;
};

}  // namespace quav
