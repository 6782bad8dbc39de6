#pragma once
// The one song search, for every front end that finds songs by their text
// (`quavsongs find`, the web editor): a song matches when its title, clue or
// lyrics (or those of them asked for) holds the text, ignoring case for the
// letters of code page 437, the accented ones included (Ä finds ä, é finds
// É). A text typed without accents also finds the accented letters (cafe
// finds Café), as one types a search on a keyboard without them; a text with
// an accent finds only that accent (café finds Café, not Cafe). The texts are
// read through the record codec's views, still scrambled.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "songfile/song_record.h"

namespace quav {

struct SongSearch {
  // The texts looked in.
  bool title = true;
  bool clue = true;
  bool lyrics = true;
  // Only where no letter or digit stands right before or after the text.
  bool wholeWords = false;
};

class SongMatcher {
 public:
  // `cp437Text` is plain CP437, as the user's text converts; empty matches
  // every song.
  explicit SongMatcher(std::string_view cp437Text, const SongSearch& search = {});
  bool Matches(const StoredSongFields& song) const;

 private:
  bool Holds(std::span<const std::uint8_t> stored) const;

  SongSearch search_;
  // Each stored byte's form for comparing: case folded, and with the accent
  // taken off too when the text has none; then scrambled as stored.
  const std::array<std::uint8_t, 256>* fold_;
  std::string folded_;  // the text in that form
};

}  // namespace quav
