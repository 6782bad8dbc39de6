#pragma once
// Songs as the web API writes them:
//   {"number":N,"level":L,"title":"...","clue":"...","lyrics":"...","tag":"TAG"}
// N is the song's position in the file (the number its URL names), the rest
// as `quavsongs export --format jsonl` writes them, and TAG the record's tag
// as 16 hex digits. Tags travel in ETag and If-Match headers in quotes, as
// HTTP writes entity tags.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "interchange/song_export_writer.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_record.h"

namespace quav {

std::string TagText(SongTag tag);
// `"TAG"` as an ETag header holds it.
std::string QuotedTag(SongTag tag);
// A tag from an If-Match or If-None-Match header: 16 hex digits, quoted or
// not. None for anything else (a list, "*", a weak tag).
std::optional<SongTag> TagFromHeader(std::string_view value);

// What the answer to every write adds to its JSON object, as learnt under
// the lock the change was made under: "file", the file's tag as the change
// left it, and "entry", the history's number for the change (null where no
// history is kept). `{...}` becomes `{...,"file":"TAG","entry":N}`.
void AppendChangeFields(std::string& object, SongTag fileTag, std::uint64_t entry);

class SongJsonWriter {
 public:
  SongJsonWriter();
  // Appends the record at `number`, whose tag is `tag`, as one JSON object.
  void Append(std::string& out, std::int32_t number, const RecordBytes& record, SongTag tag) const;
  void Append(std::string& out, std::int32_t number, const RecordBytes& record) const;
  std::string Song(std::int32_t number, const RecordBytes& record) const;

 private:
  SongExportWriter writer_;
};

}  // namespace quav
