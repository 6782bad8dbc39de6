#pragma once
// The web editor's search: a song matches when its title, clue or lyrics
// holds the query, ignoring case, the accented CP437 letters included
// (Ä finds ä). A query with a character CP437 lacks matches no song.

#include <string>
#include <string_view>

#include "songfile/song_record.h"

namespace quav {

class SongMatcher {
 public:
  explicit SongMatcher(std::string_view utf8Query);
  bool Matches(const RecordBytes& record) const;

 private:
  std::string folded_;  // CP437, case folded
  bool impossible_ = false;
};

}  // namespace quav
