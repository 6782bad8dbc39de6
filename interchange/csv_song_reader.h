#pragma once
// Songs from CSV (RFC 4180), fields split by a comma or the delimiter given
// (';' or a tab, as spreadsheets in many languages write). The first row
// names the columns, in any order and any case: title and level are
// required, clue and lyrics optional, number allowed and ignored. A UTF-8
// byte order mark before it is skipped; a header row without the delimiter
// but split by another is named as such, with the option to use.
// Lines end in LF or CRLF; a CR or LF inside a quoted field is data, a CR
// anywhere else is malformed. Completely empty lines are skipped. Blanks are
// part of a field, never trimmed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interchange/buffered_bytes.h"
#include "interchange/song_fields.h"
#include "interchange/song_reader.h"

namespace quav {

class CsvSongReader final : public SongReader {
 public:
  CsvSongReader(ByteSource& source, const ReaderOptions& options);
  bool Next(EncodedSong& song, std::vector<InputProblem>& problems) override;

 private:
  // One row as read: its fields (only the first `kept` of them stored) and
  // how many it had.
  struct Row {
    std::int64_t line = 0;
    std::vector<FieldText> fields;
    std::size_t count = 0;
    std::string malformed;  // why the row is not CSV, else empty
  };
  enum class Read { kEnd, kRow };

  Read ReadRow(std::size_t keep);
  // ReadRow for one delimiter, known when compiled: the sixteen-byte search
  // for the end of a run then compares against constants.
  template <char kDelimiter>
  Read ReadRowSplitBy(std::size_t keep);
  // Takes the rest of a malformed row's line and records why.
  void Malformed(const char* why);
  // The next field of the row, or none past the first `keep`.
  FieldText* StartField(std::size_t keep) {
    if (row_.count++ >= keep) return nullptr;
    if (row_.fields.size() < row_.count) row_.fields.emplace_back();
    FieldText& field = row_.fields[row_.count - 1];
    field.Clear();
    return &field;
  }
  bool ReadHeader(std::vector<InputProblem>& problems);
  // The header row split by some other delimiter than ours, as a problem.
  std::optional<std::string> OtherDelimiter();

  BufferedBytes in_;
  bool lossy_;
  TextOrigin origin_;
  char delimiter_;
  std::int64_t line_ = 1;
  bool started_ = false;
  bool stopped_ = false;
  Row row_;
  std::vector<std::string> ignoredColumns_;
  // Each column's field, none for one that is not read.
  std::vector<std::optional<SongField>> columns_;
};

}  // namespace quav
