#pragma once
// Songs as export text, one row or line each. Texts are the unscrambled CP437
// bytes of the record and go out as UTF-8 (see stored_text.h).
//
//   CSV:   number,level,title,clue,lyrics      (a first row naming the columns)
//          1,2,Title,Clue,Lyrics
//   JSONL: {"number":1,"level":2,"title":"Title","clue":"Clue","lyrics":"Lyrics"}
//
// A stored level '1'..'5' is written as the number; any other level byte as
// its character (a JSON string), so a damaged record hides nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "interchange/export_format.h"

namespace quav {

class SongExportWriter {
 public:
  explicit SongExportWriter(ExportFormat format) : format_(format) {}

  // What comes before the first song.
  void Begin(std::string& out) const;
  void Song(std::string& out, std::int64_t number, char storedLevel, std::string_view title,
            std::string_view clue, std::string_view lyrics);

 private:
  ExportFormat format_;
  std::string scratch_;  // reused between songs
  std::string texts_[3];
};

}  // namespace quav
