#pragma once
// An insert at any position, for the tests of the one-song edits: the one
// edit that makes a missing SONGS.DAT from a header mark.

#include <cstdint>
#include <optional>
#include <string>

#include "usecases/song_changes.h"

namespace quav {

// Inserts at `number` (count + 1 appends). A missing SONGS.DAT is made with
// the standard header for `headerMark`, or is kNoSongFile without one.
inline SongEditResult InsertSongAt(FileSystem& files, const StoreLocations& locations,
                                   std::int32_t number, const RecordBytes& song,
                                   std::optional<std::int32_t> headerMark, const std::string& by) {
  return EditOneSong(files, locations, by,
                     {.kind = OneSongEdit::Kind::kInsert, .number = number, .song = song},
                     headerMark);
}

}  // namespace quav
