// The one song search of `quavsongs find` and the web editor: any of the
// three texts or those asked for, case ignored for the CP437 letters,
// accented ones included, accents ignored for a text typed without any, and
// whole words when asked.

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
      {"arger", true},       // a text without accents finds them
      {"ARGER", true},
      {"nana", true},
      {"ol c ete", true},
      {"\x85rger", false},    // with an accent only that accent: à is not ä
      {"n\x85n\x84", false},  // one accented letter makes every letter exact
      {"bluesy", false},
      {"blues naña", false},  // no match across two texts
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SongMatcher(c.query).Matches(fields), c.matches) << c.query;
  }
}

TEST(SongMatcherTest, AnAccentedTextFindsOnlyThatAccent) {
  // "Café" finds "café" and "CAFÉ" and, with no accent typed, all three;
  // with one typed, not "Cafe".
  const std::vector<std::string> titles = {"Caf\x82", "cafe", "CAF\x90"};
  struct Case {
    std::string query;
    std::vector<bool> matches;  // of each title
  };
  const std::vector<Case> cases = {
      {"cafe", {true, true, true}},       {"CAFE", {true, true, true}},
      {"caf\x82", {true, false, true}},   {"CAF\x90", {true, false, true}},
      {"caf\x8A", {false, false, false}},  // è is not é
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < titles.size(); ++i) {
      const RecordBytes song = EncodeSongRecord(MakeSong({'1', titles[i], "", ""}, 1));
      EXPECT_EQ(SongMatcher(c.query).Matches(StoredSongFields(song)), c.matches[i])
          << c.query << " in " << titles[i];
    }
  }
}

TEST(SongMatcherTest, LooksOnlyInTheTextsAskedForAndForWholeWordsWhenAsked) {
  const RecordBytes song = EncodeSongRecord(
      MakeSong({'1', "Night Ferry", "The ferryman's boat.", "Don't \x82t\x82 (2024)"}, 1));
  const StoredSongFields fields(song);
  const SongSearch titleOnly{.title = true, .clue = false, .lyrics = false};
  const SongSearch clueOnly{.title = false, .clue = true, .lyrics = false};
  const SongSearch lyricsOnly{.title = false, .clue = false, .lyrics = true};
  const SongSearch words{.wholeWords = true};
  const SongSearch clueWords{.title = false, .clue = true, .lyrics = false, .wholeWords = true};
  struct Case {
    std::string query;
    SongSearch search;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"ferry", titleOnly, true},    {"boat", titleOnly, false},
      {"boat", clueOnly, true},      {"night", clueOnly, false},
      {"ete", lyricsOnly, true},     {"ferry", lyricsOnly, false},
      {"ferry", words, true},         // the title's word, though the clue's is longer
      {"ferry", clueWords, false},    // "ferryman" only
      {"ferryman", clueWords, true},  // an apostrophe ends a word
      {"man", clueWords, false},     {"boat", clueWords, true},  // the full stop ends it
      {"don", words, true},          {"ete", words, true},  // an accented letter is part of a word
      {"et", words, false},          {"2024", words, true},
      {"202", words, false},         // digits are part of a word
      {"(2024)", words, true},       // at the end of the text
      {"night ferry", words, true},  // the whole title
      {"ight", words, false},        // at the start, inside a word
      {"", lyricsOnly, true},        // no text: every song
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SongMatcher(c.query, c.search).Matches(fields), c.matches) << c.query;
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
