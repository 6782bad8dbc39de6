#pragma once
// Runs a song reader over a whole text, for tests of the import readers.

#include <cstddef>
#include <ostream>
#include <string_view>
#include <vector>

#include "interchange/export_format.h"
#include "interchange/song_reader.h"

namespace quav {

void PrintTo(const SongInput& song, std::ostream* out);

// The reader's next row, the song read back from its record as plain texts.
inline bool NextPlainSong(SongReader& reader, SongInput& song,
                          std::vector<InputProblem>& problems) {
  EncodedSong encoded;
  const bool more = reader.Next(encoded, problems);
  song = PlainSong(encoded);
  return more;
}
void PrintTo(const InputProblem& problem, std::ostream* out);

namespace test {

struct ReadOutcome {
  std::vector<SongInput> songs;
  std::vector<InputProblem> problems;
};

// Every song and problem of `text`, fed `chunk` bytes at a time. Fails the
// test if songs come out of line order or the reader does not stay ended.
ReadOutcome ReadAllSongs(ExportFormat format, std::string_view text,
                         const ReaderOptions& options = {},
                         std::size_t chunk = static_cast<std::size_t>(-1));

}  // namespace test
}  // namespace quav
