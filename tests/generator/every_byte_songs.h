#pragma once
// Song files whose texts hold every byte value, for round trips through text
// formats: the shared generator's songs (levels, repeated titles) with their
// title, clue and lyrics bytes taken in turn from a running sequence through
// 0..255, so each value lands at the start, the middle and the end of texts.
// Stored as quavedit stores a song: zeros after each text, song k numbered k.

#include <cstdint>
#include <string>

namespace quav::test {

// Song 1 and every fourth after it have all three texts at full length (75,
// 160, 160 bytes), which alone runs through every byte value; every ninth has
// them empty; the rest keep the lengths the shared generator gives them.
std::string GenerateEveryByteSongFile(std::int32_t songs, std::int32_t headerMark,
                                      std::uint64_t seed = 1);

}  // namespace quav::test
