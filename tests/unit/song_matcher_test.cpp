// The one song search of `quavsongs find` and the web editor: any of the
// three texts, case ignored for the CP437 letters, accented ones included.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "songfile/song_matcher.h"
#include "tests/support/song_fixtures.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {
namespace {

TEST(SongMatcherTest, MatchesAnyTextIgnoringCaseOfCp437Letters) {
  // Title "Ärger Blues", clue "Naña", lyrics "öl ç Été", in CP437.
  const RecordBytes song = EncodeSongRecord(MakeSong({'1',
                                                      "\x8E"
                                                      "rger Blues",
                                                      "Na\xA4"
                                                      "a",
                                                      "\x94l \x87 \x90t\x82"},
                                                     1));
  const StoredSongFields fields(song);
  struct Case {
    std::string query;  // CP437
    bool matches;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"blues", true},     // the title
      {"\x84rger", true},  // ä finds Ä
      {"\x8ERGER", true},
      {"NA\xA5"
       "A",
       true},                // the clue: Ñ finds ñ
      {"\x99L \x80", true},  // the lyrics: Ö, Ç find ö, ç
      {"\x82t\x90", true},   // é and É find each other
      {"arger", false},      // a is not ä
      {"bluesy", false},
      {"blues naña", false},  // no match across two texts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SongMatcher(c.query).Matches(fields), c.matches) << c.query;
  }
}

TEST(SongMatcherTest, ReadsEachTextOnlyUpToItsLength) {
  // Bytes after a text's length are not part of it, even where they hold
  // the letters wanted.
  RecordBytes song = EncodeSongRecord(MakeSong({'2', "Short", "", ""}, 1));
  const StoredSongFields fields(song);
  EXPECT_TRUE(SongMatcher("short").Matches(fields));
  song[kTitleOffset] = 3;
  EXPECT_TRUE(SongMatcher("sho").Matches(StoredSongFields(song)));
  EXPECT_FALSE(SongMatcher("short").Matches(StoredSongFields(song)));
}

}  // namespace
}  // namespace quav::test
