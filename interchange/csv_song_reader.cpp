/*
 * Turns delimited text into songs, one row per call of Next. The first call checks how the input
 * starts, reads the header and builds columns_, which maps a column's position to the song field
 * it fills; data rows are matched to it by position alone. ReadRow fills row_, the state the
 * methods share, and Next hands its fields to SongFromFields or reports why it cannot. A header
 * problem ends the reading, while a faulty data row is reported and the next call goes on behind
 * it.
 */
#include "interchange/csv_song_reader.h"

#include <algorithm>
#include <array>

#include "interchange/input_signature.h"
#include "platform/text/ascii_text.h"
#include "platform/text/message_text.h"

namespace quav {
namespace {

constexpr int kEnd = BufferedBytes::kEnd;
// More columns than this in the header row are not looked at one by one.
constexpr std::size_t kHeaderKeep = 32;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The most bytes of the header row looked at for its delimiter.
constexpr std::size_t kHeaderLook = 4096;

// What ends a run of ordinary bytes outside quotes and inside them.
template <char kDelimiter>
constexpr ByteStops kUnquotedStops = [] {
  constexpr char stops[] = {kDelimiter, '"', '\r', '\n'};
  return MakeByteStops(stops, 4);
}();
// LF is data inside quotes and stops the run only so that line_ can count it; CR needs no stop
// there, being kept like other bytes.
constexpr ByteStops kQuotedStops = MakeByteStops("\"\n", 2);
constexpr ByteStops kLineEnd = MakeByteStops("\n", 1);

// As --delimiter takes it: tab, or the character in quotes.
std::string DelimiterName(char delimiter) {
  if (delimiter == '\t') return "tab";
  std::string name(3, '\'');
  name[1] = delimiter;
  return name;
}

}  // namespace

CsvSongReader::CsvSongReader(ByteSource& source, const ReaderOptions& options)
    : in_(source),
      lossy_(options.lossy),
      origin_(options.origin),
      delimiter_(options.delimiter.value_or(',')),
      ignoredColumns_(options.ignoredColumns) {
  // The row's fields view the buffer until it is filled again.
  in_.BeforeFill([this] {
    // row_.count also counts fields past the kept ones, which have no entry in row_.fields, so the
    // loop needs both bounds.
    for (std::size_t i = 0; i < row_.count && i < row_.fields.size(); ++i) row_.fields[i].Keep();
  });
}

// Counts the three delimiters outside quotes and objects only when ours is absent and another is
// present. With ',' set, the header "a,b";title counts no comma and one semicolon, so the problem
// advises --delimiter ';'. A single column with no delimiter at all passes.
std::optional<std::string> CsvSongReader::OtherDelimiter() {
  const std::string_view line = in_.PeekLine(kHeaderLook);
  std::size_t counts[3] = {};
  constexpr char kDelimiters[] = {',', ';', '\t'};
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    for (std::size_t i = 0; i < 3; ++i) counts[i] += !quoted && c == kDelimiters[i];
  }
  std::size_t ours = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    if (kDelimiters[i] == delimiter_) ours = counts[i];
  }
  if (ours > 0) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    if (kDelimiters[i] != delimiter_ && counts[i] > 0) {
      const auto spoken = [](char c) { return c == '\t' ? std::string("tabs") : DelimiterName(c); };
      return "the header row is split by " + spoken(kDelimiters[i]) + ", not " +
             spoken(delimiter_) + "; give --delimiter " + DelimiterName(kDelimiters[i]);
    }
  }
  return std::nullopt;
}

// Skips to the next LF without regard to quotes, and reading resumes on the line after it. Callers
// must not have taken the LF that ends the line, or a whole further line would be lost.
void CsvSongReader::Malformed(const char* why) {
  row_.malformed = why;
  for (;;) {
    in_.TakeRun(kLineEnd);
    const int c = in_.Get();
    if (c == kEnd) break;
    if (c == '\n') {
      ++line_;
      break;
    }
  }
}

CsvSongReader::Read CsvSongReader::ReadRow(std::size_t keep) {
  switch (delimiter_) {
    case ';': return ReadRowSplitBy<';'>(keep);
    case '\t': return ReadRowSplitBy<'\t'>(keep);
    default: return ReadRowSplitBy<','>(keep);
  }
}

// Each pass of the middle loop reads one field and leaves in c what ended it: the delimiter asks
// for another field, LF or the end closes the row. Fields past `keep` are parsed and counted but
// not stored.
template <char kDelimiter>
CsvSongReader::Read CsvSongReader::ReadRowSplitBy(std::size_t keep) {
  for (;;) {
    row_.line = line_;
    row_.count = 0;
    row_.malformed.clear();
    if (in_.Peek() == kEnd) return Read::kEnd;
    bool quoted = false;  // some field of the row was quoted
    bool data = false;    // the row held a byte of data
    int c;                // what ended the row: LF or kEnd
    for (;;) {
      FieldText* field = StartField(keep);
      // A field's bytes are taken from the buffer as runs, kept as a view.
      const auto take = [&](std::string_view run) {
        if (run.empty()) return;
        data = true;
        if (field != nullptr) field->Take(run);
      };
      c = in_.Peek();
      if (c == '"') {
        quoted = true;
        in_.Get();
        for (;;) {
          take(in_.TakeRun(kQuotedStops));
          c = in_.Peek();
          if (c == kEnd) {
            Malformed("unterminated quoted field");
            return Read::kRow;
          }
          if (c == '\n') {
            ++line_;
            take(in_.TakeByte());
          } else if (c == '"') {
            in_.Get();
            // A second quote right after makes the pair one literal quote: "a""b" gives a"b.
            // Otherwise the field is closed, and the byte after it is still untaken.
            if (in_.Peek() != '"') break;
            in_.Get();
            data = true;
            if (field != nullptr) field->Put('"');
          }
          // Else the run stopped at the end of the buffer.
        }
        c = in_.Get();
        if (c == '\r' && in_.Peek() == '\n') c = in_.Get();
        if (c != kDelimiter && c != '\n' && c != kEnd) {
          Malformed("text after a closing quote");
          return Read::kRow;
        }
      } else {
        for (;;) {
          take(in_.TakeRun(kUnquotedStops<kDelimiter>));
          c = in_.Peek();
          if (c == kDelimiter || c == '\n' || c == kEnd) {
            in_.Get();
            break;
          }
          if (c == '\r') {
            in_.Get();
            if (in_.Peek() == '\n') {
              c = in_.Get();
              break;
            }
            Malformed("carriage return outside quotes");
            return Read::kRow;
          }
          if (c == '"') {
            Malformed("quote inside an unquoted field");
            return Read::kRow;
          }
          // Else the run stopped at the end of the buffer.
        }
      }
      if (c != kDelimiter) break;
    }
    if (c == '\n') ++line_;
    // A line holding just "" is a row with one empty field; a line without bytes also counts one
    // field, but sets neither flag and is passed over.
    if (quoted || data || row_.count > 1) return Read::kRow;
    // A completely empty line: not a row.
  }
}

bool CsvSongReader::ReadHeader(std::vector<InputProblem>& problems) {
  if (std::optional<std::string> foreign = ForeignInputProblem(in_)) {
    problems.push_back({1, *foreign});
    return false;
  }
  in_.SkipPrefix(kByteOrderMark);
  if (std::optional<std::string> other = OtherDelimiter()) {
    problems.push_back({1, *other});
    return false;
  }
  if (ReadRow(kHeaderKeep) == Read::kEnd) {
    problems.push_back({line_, "no header row naming the columns"});
    return false;
  }
  if (!row_.malformed.empty()) {
    problems.push_back({row_.line, row_.malformed});
    return false;
  }
  const std::size_t before = problems.size();
  std::array<bool, kSongFieldCount> seen{};
  for (std::size_t i = 0; i < row_.count && i < kHeaderKeep; ++i) {
    const FieldText& name = row_.fields[i];
    // Checked first, so an ignored name may repeat or match a song field without a problem. The
    // empty entry keeps later columns at their positions.
    if (std::any_of(ignoredColumns_.begin(), ignoredColumns_.end(),
                    [&name](const std::string& ignored) {
                      return NamesEqualIgnoringCase(name.Text(), ignored);
                    })) {
      columns_.emplace_back();
      continue;
    }
    std::optional<SongField> field;
    if (!name.Cut()) field = SongFieldNamed(name.Text(), true);
    if (!field) {
      // Neither this case nor the duplicate adds to columns_, which then no longer lines up with
      // the row; it is not used in that state, because a problem here makes Next stop before any
      // data row.
      problems.push_back({row_.line,
                          "unknown column " + InQuotes(name.Text()) +
                              ProblemAdvice(InputProblemKind::kUnknownColumn, origin_, name.Text()),
                          std::nullopt, InputProblemKind::kUnknownColumn,
                          std::string(name.Text())});
    } else if (seen[static_cast<std::size_t>(*field)]) {
      problems.push_back({row_.line, "duplicate column " + InQuotes(name.Text())});
    } else {
      seen[static_cast<std::size_t>(*field)] = true;
      columns_.push_back(*field);
    }
  }
  if (row_.count > kHeaderKeep) {
    problems.push_back({row_.line, "too many columns (" + std::to_string(row_.count) + ")"});
  }
  for (SongField required : {SongField::kLevel, SongField::kTitle}) {
    if (!seen[static_cast<std::size_t>(required)]) {
      problems.push_back(
          {row_.line, "missing column " + InQuotes(std::string(SongFieldName(required)))});
    }
  }
  return problems.size() == before;
}

bool CsvSongReader::Next(EncodedSong& song, std::vector<InputProblem>& problems) {
  if (stopped_) return false;
  if (!started_) {
    started_ = true;
    if (!ReadHeader(problems)) {
      stopped_ = true;
      return false;
    }
  }
  if (ReadRow(columns_.size()) == Read::kEnd) {
    stopped_ = true;
    return false;
  }
  // True with a problem added and `song` untouched: this row failed, but the next call goes on
  // after it.
  if (!row_.malformed.empty()) {
    problems.push_back({row_.line, row_.malformed});
    return true;
  }
  if (row_.count != columns_.size()) {
    problems.push_back(
        {row_.line, std::string(row_.count < columns_.size() ? "too few" : "too many") +
                        " fields (" + std::to_string(row_.count) + ", expected " +
                        std::to_string(columns_.size()) + ")"});
    return true;
  }
  // The pointers lead into row_.fields and hold only until the next ReadRow. The count check above
  // ensures that each column has a stored field.
  SongFieldValues values;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const FieldText* text = &row_.fields[i];
    if (!columns_[i]) continue;  // a column not read
    switch (*columns_[i]) {
      case SongField::kNumber: break;  // songs are numbered by their position
      case SongField::kLevel: values.level = text; break;
      case SongField::kTitle: values.title = text; break;
      case SongField::kClue: values.clue = text; break;
      case SongField::kLyrics: values.lyrics = text; break;
    }
  }
  SongFromFields(values, row_.line, lossy_, song, problems, origin_);
  return true;
}

}  // namespace quav
