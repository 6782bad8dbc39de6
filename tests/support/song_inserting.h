#pragma once
// An insert at any position, for the tests of the whole-file edits: the one
// edit that makes a missing SONGS.DAT from a header mark.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "usecases/change_summaries.h"
#include "usecases/song_changes.h"

namespace quav {

// Inserts at `number` (count + 1 appends). A missing SONGS.DAT is made with
// the standard header for `headerMark`, or is kNoSongFile without one.
inline SongEditResult InsertSongAt(FileSystem& files, const StoreLocations& locations,
                                   std::int32_t number, const RecordBytes& song,
                                   std::optional<std::int32_t> headerMark, const std::string& by) {
  return EditSongRecords(
      files, locations, by,
      [&](std::vector<RecordBytes>& records, SongEditResult& result) {
        if (number < 1 || static_cast<std::size_t>(number) > records.size()) {
          return SongEditOutcome::kNoSuchSong;
        }
        if (records.size() - 1 >= static_cast<std::size_t>(kMaxSongs)) {
          return SongEditOutcome::kFull;
        }
        records.insert(records.begin() + static_cast<std::ptrdiff_t>(number), song);
        result.change.summary = InsertedSummary(number, song);
        result.number = number;
        return SongEditOutcome::kDone;
      },
      headerMark);
}

}  // namespace quav
