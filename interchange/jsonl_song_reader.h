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
#include "interchange/json_reader.h"
#include "interchange/song_fields.h"
#include "interchange/song_object.h"
#include "interchange/song_reader.h"

namespace quav {

class JsonlSongReader final : public SongReader {
 public:
  JsonlSongReader(ByteSource& source, const ReaderOptions& options);
  bool Next(EncodedSong& song, std::vector<InputProblem>& problems) override;

 private:
  // Whether the input is one JSON array, which is then entered.
  bool StartsArray();
  // Reads the array's next element into song_; false after its end.
  bool ReadElement();
  // Checks the object read and fills `song`; problems go to `problems`,
  // each after `prefix`.
  void FinishSong(EncodedSong& song, std::vector<InputProblem>& problems,
                  const std::string& prefix);
  // One of the song's keys, unescaped, with its colon straight after, taken
  // whole from the buffer (as nearly every key is); none, and nothing taken,
  // for any other key or form, which ReadObject then reads a byte at a time
  // into key_.
  std::optional<SongField> TakeSongKey();
  // Reads an object's members into song_.
  void ReadObject();

  JsonReader json_;
  BufferedBytes& in_ = json_.In();
  bool lossy_;
  bool started_ = false;
  bool ended_ = false;
  bool array_ = false;
  std::int64_t element_ = 0;  // of the array, from 1
  std::int64_t rowLine_ = 1;
  // Every text a read may view the buffer through (BeforeFill keeps them).
  FieldText key_;
  JsonField scratch_;
  TextOrigin origin_;
  SongObject song_{kFileSongRules, origin_};
};

}  // namespace quav
