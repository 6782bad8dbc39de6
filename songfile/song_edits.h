#pragma once
// Song-level reads and changes of SONGS.DAT, for front ends that show songs
// and change one at a time (quavsongs's show/set/add/move/delete, the web
// editor). Each change is a whole-file change through the song store: under
// the directory lock the song it was asked about is checked to still be the
// one there, the new file is written beside the old one, synced and renamed
// into place. A caller that read a song passes back the tag of what it read,
// so an edit made elsewhere in between is refused instead of overwritten.
//
// Numbers are song numbers, 1 to the count. After a change every song
// stands at its position with that position as its number; the header record
// is kept byte for byte.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "songfile/song_record.h"
#include "songfile/song_store.h"

namespace quav {

// Identifies one record's bytes (its number included, so a song that moved
// has a new tag). Equal bytes give equal tags, in every program and run.
using SongTag = std::uint64_t;
SongTag TagOfRecord(std::span<const std::uint8_t, kSongRecordSize> bytes);
// The same for a whole file's bytes (SongFileContents::fileTag), made from
// the tag of each whole record and the bytes of a partial one after them;
// with `recordTags` those record tags are kept too, so a reader that needs
// both reads every byte once.
SongTag TagOfFile(std::span<const std::uint8_t> bytes, std::vector<SongTag>* recordTags = nullptr);
// The fileTag a reader is given when there is no SONGS.DAT.
inline constexpr SongTag kNoFileTag = 0;

// SONGS.DAT as read under the lock at one moment.
struct SongFileContents {
  bool exists = false;
  std::vector<RecordBytes> records;  // the header first; a partial record at the end is left out
  std::vector<SongTag> tags;         // tags[k] is TagOfRecord(records[k])
  long long sizeBytes = 0;           // as found, a partial record included
  // Changes whenever any byte of the file changes, whoever changed it.
  SongTag fileTag = kNoFileTag;

  std::int32_t SongCount() const {
    return records.empty() ? 0 : static_cast<std::int32_t>(records.size() - 1);
  }
};

// The fileTag of SONGS.DAT at `path` as it is now, read as bytes (a partial
// record included), for a change that must see the very file a reader
// tagged; called under the lock. Every failed file operation raises the
// run-time error stop at `location`.
SongTag FileTagAt(FileSystem& files, const std::string& path, const std::string& location);

// Reads the whole file. A missing SONGS.DAT is `exists == false`, not an
// error; a failed file operation raises the run-time error stop.
SongFileContents ReadSongFile(FileSystem& files, const std::string& location);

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
};

// `song` is an encoded record (the one record encoder); its Number field is
// set by the store. Every failed file operation raises the run-time error
// stop, and SONGS.DAT is then the old file, untouched.
SongEditResult ReplaceSongAt(FileSystem& files, const StoreLocations& locations,
                             std::int32_t number, SongTag expected, const RecordBytes& song);
// Inserts at `number` (count + 1 appends). A missing SONGS.DAT is made with
// the standard header for `headerMark`, or is kNoSongFile without one.
SongEditResult InsertSongAt(FileSystem& files, const StoreLocations& locations, std::int32_t number,
                            const RecordBytes& song, std::optional<std::int32_t> headerMark);
// The song at `from` moves to `to`; the others keep their order.
SongEditResult MoveSongTo(FileSystem& files, const StoreLocations& locations, std::int32_t from,
                          std::int32_t to, SongTag expected);
// Deletes the song at position `number`, whatever number it has stored.
// quavedit's delete (quavedit/song_deletion.h) instead drops the first song
// whose stored number is the answer: in a damaged file, where stored numbers
// and positions differ, "delete 3" can remove different songs in the two.
SongEditResult DeleteSongAt(FileSystem& files, const StoreLocations& locations, std::int32_t number,
                            SongTag expected);

}  // namespace quav
