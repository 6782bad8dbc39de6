#pragma once
// The one-song changes of SONGS.DAT, for front ends that show songs and
// change one at a time (quavsongs's set/move/delete, the web editor). Each is
// a whole-file change through the song store: under the directory lock the
// song it was asked about is checked to still be the one there (by the tag of
// what the caller read), the new file is written beside the old one, synced
// and renamed into place. Each is described to the store in the words of
// usecases/change_summaries.h, `by` naming who asked ("quavsongs set").
//
// Numbers are song numbers, 1 to the count. After a change every song
// stands at its position with that position as its number; the header record
// is kept byte for byte.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "songfile/change_description.h"
#include "songfile/song_file_contents.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {

enum class SongEditOutcome {
  kDone,
  kStale,       // the record at that number is not the one the tag names
  kNoSuchSong,  // a number outside 1 to the count (for an insert, 1 to count + 1)
  kNoSongFile,  // SONGS.DAT is missing (an insert without a header mark for a new file)
  kNoHeader,    // SONGS.DAT has no whole header record
  kFull,        // an insert into a file that already holds kMaxSongs songs
};

struct SongEditResult {
  SongEditOutcome outcome = SongEditOutcome::kDone;
  std::int32_t count = 0;              // songs in the file after the change, or as found
  std::int32_t number = 0;             // kDone: where the song now stands (0 after a delete)
  std::optional<RecordBytes> stored;   // kDone: the record as written (not after a delete)
  std::optional<RecordBytes> current;  // kStale: the record at that number now, if any
  ChangeDescription change;            // kDone: what the store kept with the change
  // kDone, learnt under the lock the change was made under: the fileTag of
  // SONGS.DAT as it left it, and the history's entry for it (0: none).
  SongTag fileTag = kNoFileTag;
  std::uint64_t entry = 0;
};

// What an edit does to the records (the header first), given the result to
// fill in (its summary too); only kDone lets the new file be written.
using RecordsEdit = std::function<SongEditOutcome(std::vector<RecordBytes>&, SongEditResult&)>;
// Every change below is one of these: every record of the old file read under
// the lock, `edit` applied, every song given its position as its number, the
// new file written from that. A missing SONGS.DAT is the header alone when
// `headerMark` is given, and kNoSongFile without it.
SongEditResult EditSongRecords(FileSystem& files, const StoreLocations& locations,
                               const std::string& by, RecordsEdit edit,
                               std::optional<std::int32_t> headerMark = std::nullopt);

// `song` is an encoded record (the one record encoder); its Number field is
// set by the store. Every failed file operation raises the run-time error
// stop, and SONGS.DAT is then the old file, untouched.
SongEditResult ReplaceSongAt(FileSystem& files, const StoreLocations& locations,
                             std::int32_t number, SongTag expected, const RecordBytes& song,
                             const std::string& by);
// The song at `from` moves to `to`; the others keep their order.
SongEditResult MoveSongTo(FileSystem& files, const StoreLocations& locations, std::int32_t from,
                          std::int32_t to, SongTag expected, const std::string& by);
// Deletes the song at position `number`, whatever number it has stored.
// quavedit's delete (usecases/numbered_deletion.h) instead drops the first
// song whose stored number is the answer: in a damaged file, where stored
// numbers and positions differ, "delete 3" can remove different songs in the
// two.
SongEditResult DeleteSongAt(FileSystem& files, const StoreLocations& locations, std::int32_t number,
                            SongTag expected, const std::string& by);

}  // namespace quav
