#pragma once
// Damaged SONGS.DAT contents that both programs' tests use, so a listing, an
// add, a delete, a check and a repair are all tried on the same bytes.

#include <cstdint>
#include <string>

namespace quav::test {

// Two songs, then 100 bytes of a record that was never finished.
std::string TwoSongsAndAPartialRecord(std::int32_t headerMark);
// Song 1's title and clue and song 2's lyrics with length bytes above their
// fields' capacities (200, 255, 161); song 1's title fills its field.
std::string LengthBytesAboveCapacity(std::int32_t headerMark);
// Four songs numbered 7, 3, 3 and -5.
std::string NumbersOutOfOrder(std::int32_t headerMark);

}  // namespace quav::test
