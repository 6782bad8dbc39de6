/*
 * Drains a song reader over a string and collects what it gives, and prints songs and problems in
 * readable form when an expectation fails. ReadAllSongs feeds the text through a StringSource and
 * pulls rows with NextPlainSong until that returns false. The length of the problem list before
 * and after each call tells a song from a faulty row.
 */
#include "tests/support/song_input_reading.h"

#include <gtest/gtest.h>

#include "platform/text/message_text.h"
#include "tests/support/string_source.h"

namespace quav {

void PrintTo(const SongInput& song, std::ostream* out) {
  *out << "{line " << song.line << ", level " << QuotedForMessage(std::string(1, song.level))
       << ", title \"" << QuotedForMessage(song.title) << "\", clue \""
       << QuotedForMessage(song.clue) << "\", lyrics \"" << QuotedForMessage(song.lyrics) << "\"}";
}

void PrintTo(const InputProblem& problem, std::ostream* out) {
  *out << "{line " << problem.line << ", \"" << problem.text << "\"}";
}

namespace test {

ReadOutcome ReadAllSongs(ExportFormat format, std::string_view text, const ReaderOptions& options,
                         std::size_t chunk) {
  StringSource source(text, chunk);
  std::unique_ptr<SongReader> reader = MakeSongReader(format, source, options);
  ReadOutcome outcome;
  std::int64_t lastLine = 0;
  for (int calls = 0;; ++calls) {
    // Makes a reader that never reports its end fail the test instead of hanging it: it gets
    // 100001 calls, then the loop stops.
    if (calls > 100000) {
      ADD_FAILURE() << "the reader never ends";
      break;
    }
    SongInput song;
    // A row that adds a problem is no song: it is not collected, and its line takes no part in the
    // order check.
    const std::size_t before = outcome.problems.size();
    if (!NextPlainSong(*reader, song, outcome.problems)) break;
    if (outcome.problems.size() == before) {
      // Songs of a JSON array may share a line, never go back.
      EXPECT_GE(song.line, lastLine) << "songs come in the order of their lines";
      lastLine = song.line;
      outcome.songs.push_back(song);
    }
  }
  SongInput after;
  EXPECT_FALSE(NextPlainSong(*reader, after, outcome.problems)) << "the end stays the end";
  return outcome;
}

}  // namespace test
}  // namespace quav
