#pragma once
// Makes song files of any size for tests and benchmarks: a header with a given
// mark, then songs numbered by position, with varied levels, titles of every
// length up to 75 (some of them equal) and two-line clues and lyrics, all
// stored through the song record codec. The same seed gives the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "songfile/song_record.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {

struct GeneratedSong {
  char level = '1';
  std::string clue;    // plain text, two lines joined as AddSong joins them
  std::string title;   // plain text (CP437), at most 75 characters
  std::string lyrics;  // plain text, two lines joined
};

class SongGenerator {
 public:
  explicit SongGenerator(std::uint64_t seed) : seed_(seed) {}

  // The song for the next position, 1 first. Some titles repeat an earlier one.
  GeneratedSong Next();
  std::int32_t Position() const { return position_; }

 private:
  std::uint64_t seed_;
  std::int32_t position_ = 0;
  std::vector<std::string> titles_;
};

// The stored record of a song at `position`, its texts scrambled.
SongRecord StoredSong(const GeneratedSong& song, std::int32_t position);

// The bytes of a file of `songs` songs (0 to kMaxSongs) under `headerMark`.
std::string GenerateSongFile(std::int32_t songs, std::int32_t headerMark, std::uint64_t seed = 1);
// Writes those bytes to `path`, replacing it; throws std::runtime_error on failure.
void WriteGeneratedSongFile(const std::filesystem::path& path, std::int32_t songs,
                            std::int32_t headerMark, std::uint64_t seed = 1);

}  // namespace quav::test
