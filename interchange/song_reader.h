#pragma once
// Songs read from an import file, a row or line at a time. A reader checks
// everything it can without the song file: the format, the fields, the level,
// the characters and the lengths; the front end turns each problem into a
// FILE:LINE message.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interchange/byte_source.h"
#include "interchange/export_format.h"
#include "platform/text/cp437_conversion.h"
#include "songfile/song_record.h"

namespace quav {

// Declared with its names in song_fields.h.
enum class SongField;

// What a problem's words may be followed by: how to mend it, which depends
// on where the text came from (TextOrigin in song_fields.h).
enum class InputProblemKind {
  kOther,
  kInvalidUtf8,    // a text that is not UTF-8: the file saved so, or its encoding named
  kNoCp437Form,    // a character the code page lacks: stored as a look-alike on request
  kUnknownColumn,  // a column (CSV) or key (JSON) no song has: skipped on request
};

struct InputProblem {
  std::int64_t line = 0;  // physical line of the input, from 1
  // Starts with the field it concerns: `level "7" is not 1 to 5, ...`,
  // `title is 80 characters, at most 75`, `clue: invalid UTF-8`.
  std::string text;
  // The field whose value is wrong; none for the input's form (a header row,
  // a column, the JSON syntax).
  std::optional<SongField> field = std::nullopt;
  InputProblemKind kind = InputProblemKind::kOther;
  // kUnknownColumn: the column's name as the input gives it.
  std::string column = {};

  // The same problem: the same words for the same line. The field and kind
  // sort those words for a caller and come with them, so they are not
  // compared again.
  friend bool operator==(const InputProblem& a, const InputProblem& b) {
    return a.line == b.line && a.text == b.text;
  }
};

// Where the texts come from, for what a problem says to do: a file can be
// saved as UTF-8 or named with --encoding, an argument cannot, and an
// editor's form has neither --encoding nor --lossy. A caller that phrases its
// own advice from the problem's kind (a use case's caller) takes none.
enum class TextOrigin { kFile, kCommandLine, kEditor, kNoAdvice };

// One accepted song as the record it is stored as: level '1'..'5', the texts
// CP437 and scrambled within their fields, the rest of each field zero,
// Number 0 (songs are numbered where they are written).
struct EncodedSong {
  std::int64_t line = 0;  // where its row starts
  RecordBytes record{};
  Cp437StandIns standIns;  // with lossy: what was stored for characters CP437 lacks
};

// One accepted song as plain texts: CP437 bytes, not scrambled, within their
// fields' capacities; level is '1'..'5'.
struct SongInput {
  std::int64_t line = 0;  // where its row starts
  char level = '1';
  std::string title;
  std::string clue;
  std::string lyrics;

  friend bool operator==(const SongInput&, const SongInput&) = default;
};

// A song's plain texts read back from its record.
SongInput PlainSong(const EncodedSong& song);

class SongReader {
 public:
  virtual ~SongReader();
  // Reads the next row. False at the end of the input (after a problem that
  // stops the reading, such as a bad CSV header row, the end comes at once).
  // True when a row was read: it is a song in `song` when this call appended
  // no problems; otherwise every problem of the row was appended, each naming
  // its field, and `song` is to be ignored.
  // The song is converted straight into its record.
  virtual bool Next(EncodedSong& song, std::vector<InputProblem>& problems) = 0;
};

struct ReaderOptions {
  // A character CP437 lacks is stored as its look-alike, or '?', instead of
  // being a problem.
  bool lossy = false;
  // CSV's delimiter as given; none: a comma, and a header row split by ';' or
  // a tab is named as such.
  std::optional<char> delimiter;
  // Where the texts come from, for the advice a problem ends with.
  TextOrigin origin = TextOrigin::kFile;
  // Columns that are not read, whatever they hold, so a spreadsheet's own
  // columns beside the songs' need not be deleted first: a CSV header names
  // them in any case, a JSON key exactly. An unknown one not named here
  // rejects the input. A song's own column may be named too; title and level
  // are still needed.
  std::vector<std::string> ignoredColumns = {};
};

std::unique_ptr<SongReader> MakeSongReader(ExportFormat format, ByteSource& source,
                                           const ReaderOptions& options);

}  // namespace quav
