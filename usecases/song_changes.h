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
#include <optional>
#include <string>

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
  // SONGS.DAT as it left it (kNoFileTag when the caller asked for none), and
  // the history's entry for it (0: none).
  SongTag fileTag = kNoFileTag;
  std::uint64_t entry = 0;
};

// One song replaced, put in, taken out or moved. Every change below is one
// of these, made in one pass: under the lock the song it names is read and
// checked to be the one the caller read, then every record of the old file
// is copied through a bounded buffer into the new one with the edit applied
// on the way and every song given its position as its number, so memory does
// not grow with the file. A missing SONGS.DAT is the header alone when
// `headerMark` is given, and kNoSongFile without it.
struct OneSongEdit {
  enum class Kind { kReplace, kInsert, kDelete, kMove };
  Kind kind = Kind::kReplace;
  std::int32_t number = 0;  // the song replaced, taken out or moved; kInsert: 1 to count + 1
  std::int32_t to = 0;      // kMove: where it goes
  SongTag expected = 0;     // all but kInsert: the tag of the song as the caller read it
  RecordBytes song{};       // kReplace, kInsert: the new record
  // The fileTag of the file left is taken on the way (a second key of every
  // record written), for a caller that shows it; one that does not (the
  // command line) saves that.
  bool tellFileTag = true;
};
SongEditResult EditOneSong(FileSystem& files, const StoreLocations& locations,
                           const std::string& by, const OneSongEdit& edit,
                           std::optional<std::int32_t> headerMark = std::nullopt);

// `song` is an encoded record (the one record encoder); its Number field is
// set by the store. Every failed file operation raises the run-time error
// stop, and SONGS.DAT is then the old file, untouched. `tellFileTag` as in
// OneSongEdit.
SongEditResult ReplaceSongAt(FileSystem& files, const StoreLocations& locations,
                             std::int32_t number, SongTag expected, const RecordBytes& song,
                             const std::string& by, bool tellFileTag = true);
// The song at `from` moves to `to`; the others keep their order.
SongEditResult MoveSongTo(FileSystem& files, const StoreLocations& locations, std::int32_t from,
                          std::int32_t to, SongTag expected, const std::string& by,
                          bool tellFileTag = true);
// Deletes the song at position `number`, whatever number it has stored.
// quavedit's delete (usecases/numbered_deletion.h) instead drops the first
// song whose stored number is the answer: in a damaged file, where stored
// numbers and positions differ, "delete 3" can remove different songs in the
// two.
SongEditResult DeleteSongAt(FileSystem& files, const StoreLocations& locations, std::int32_t number,
                            SongTag expected, const std::string& by, bool tellFileTag = true);

}  // namespace quav
