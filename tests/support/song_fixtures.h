#pragma once
// Hand-built SONGS.DAT contents for tests, made through the project's own codec.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "songfile/song_record.h"
#include "tests/support/song_record_codec.h"

namespace quav::test {

struct SongFixture {
  char level = '1';
  std::string title;  // plain text, scrambled when stored
  std::string clue = "clue";
  std::string lyrics = "lyrics";
  std::int16_t number = -1;  // -1: its position
};

// A song record as AddSong would store it (texts scrambled).
SongRecord MakeSong(const SongFixture& fixture, std::int16_t position);
// Header (with `headerMark`) followed by the songs, as file bytes.
std::string MakeSongFile(std::int32_t headerMark, const std::vector<SongFixture>& songs);
// Six songs, the third numbered 9: a file a repair (or any change) renumbers
// by position.
std::string MisnumberedSixSongs(std::int32_t headerMark);
// Record k of file bytes, decoded.
SongRecord RecordAt(std::string_view fileBytes, std::size_t position);
std::string PlainTitle(const SongRecord& record);  // unscrambled title text

}  // namespace quav::test
