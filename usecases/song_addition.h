#pragma once
// A song added after the last, as quavedit's add, `quavsongs add` and the
// web editor's POST add it: the store picks its number under the lock, after
// whatever another program added meanwhile, and syncs it before returning.
// The change is described as `added song 21 "X"`.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "songfile/change_description.h"
#include "songfile/song_record.h"

namespace quav {

struct AddRequest {
  std::string location;  // where failures of the file work are reported
  std::optional<std::int32_t> headerMark =
      std::nullopt;  // the header of a new SONGS.DAT; none: none is made
  std::string by;    // who asks: "quavsongs add"
  // A file without a whole header record is refused before anything is
  // written (kNoHeader); without this the store stops reading the header that
  // is not there, code 100, as quavedit always has.
  bool refuseHeaderless = true;
  // Tell the fileTag of SONGS.DAT as the add left it (AddResult::fileTag),
  // which takes reading the whole file under the lock.
  bool tellFileTag = false;
};

enum class AddOutcome {
  kAdded,
  kNoHeader,    // SONGS.DAT has no whole header record (`sizeBytes`)
  kNoSongFile,  // no SONGS.DAT, and no header mark to make one
  kFull,        // SONGS.DAT already holds kMaxSongs songs
};

struct AddResult {
  AddOutcome outcome = AddOutcome::kAdded;
  std::int32_t number = 0;   // kAdded: the song's number, which is also the count now
  RecordBytes stored{};      // kAdded: the record as written
  long long sizeBytes = 0;   // kNoHeader: the file's size
  ChangeDescription change;  // kAdded: what the store kept with the change
  // kAdded, learnt under the lock the add was made under: the history's
  // entry for it (0: none), and with tellFileTag the fileTag of the file.
  std::uint64_t entry = 0;
  std::uint64_t fileTag = 0;
};

// `song` is an encoded record; its Number field is set by the store. Every
// failed file operation raises the run-time error stop.
AddResult AddSongAtEnd(FileSystem& files, const AddRequest& request, const RecordBytes& song);

}  // namespace quav
