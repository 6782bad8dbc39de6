#pragma once
// The one song search, for every front end that finds songs by their text
// (`quavsongs find`, the web editor): a song matches when its title, clue or
// lyrics holds the text, ignoring case for the letters of code page 437, the
// accented ones included (Ä finds ä, é finds É). The texts are read through
// the record codec's views.

#include <string>
#include <string_view>

#include "songfile/song_record.h"

namespace quav {

class SongMatcher {
 public:
  // `cp437Text` is plain CP437, as the user's text converts; empty matches
  // every song.
  explicit SongMatcher(std::string_view cp437Text);
  bool Matches(const StoredSongFields& song) const;

 private:
  std::string folded_;  // case folded, then scrambled as the stored texts are
};

}  // namespace quav
