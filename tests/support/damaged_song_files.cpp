/*
 * Builds well-formed song files with MakeSongFile and then spoils them by appending or overwriting
 * bytes, or has it write numbers out of order.
 */
#include "tests/support/damaged_song_files.h"

#include "tests/support/song_fixtures.h"

namespace quav::test {

std::string TwoSongsAndAPartialRecord(std::int32_t headerMark) {
  return MakeSongFile(headerMark, {{'1', "One"}, {'2', "Two"}}) + std::string(100, '\x07');
}

std::string LengthBytesAboveCapacity(std::int32_t headerMark) {
  std::string file = MakeSongFile(headerMark, {{'3', std::string(75, 'T')}, {'4', "Short"}});
  // Song 1's record starts at byte 401 and song 2's at 802, so this is byte 563. Overwriting the
  // length leaves the text bytes unchanged.
  file[401 + 162] = static_cast<char>(200);  // title length of song 1
  file[401 + 1] = static_cast<char>(255);    // clue length of song 1
  file[802 + 238] = static_cast<char>(161);  // lyrics length of song 2
  return file;
}

std::string NumbersOutOfOrder(std::int32_t headerMark) {
  return MakeSongFile(headerMark, {{'1', "Bravo", "clue", "lyrics", 7},
                                   {'2', "Alpha", "clue", "lyrics", 3},
                                   {'3', "Delta", "clue", "lyrics", 3},
                                   {'5', "Charlie", "clue", "lyrics", -5}});
}

}  // namespace quav::test
