#pragma once
// What differs between two versions of a song file, song by song: songs
// added, deleted, moved (their order among the others changed) and changed
// (field by field: the caller compares the two records). A song is the same
// song wherever it stands when every byte but its Number is the same; a
// changed song is paired with the one gone from the same place among the
// songs both versions keep in order.

#include <cstdint>
#include <vector>

#include "songfile/song_record.h"

namespace quav {

struct SongDifference {
  enum class Kind { kAdded, kDeleted, kChanged, kMoved };
  Kind kind = Kind::kChanged;
  std::int32_t before = 0;  // its place in the first version (0: none)
  std::int32_t after = 0;   // its place in the second (0: none)
  RecordBytes old{};
  RecordBytes now{};
};

struct SongFileDifferences {
  std::vector<SongDifference> songs;  // in the order of the second version's places
  bool headerChanged = false;
  bool tailChanged = false;
  bool equal = true;  // byte for byte
};

// `first` and `second`: the records of each, the header first; a version
// with no records has no header either.
SongFileDifferences CompareSongFiles(const std::vector<RecordBytes>& first,
                                     const std::vector<std::uint8_t>& firstTail,
                                     const std::vector<RecordBytes>& second,
                                     const std::vector<std::uint8_t>& secondTail);

}  // namespace quav
