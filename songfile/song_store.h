#pragma once
// The one way the programs change SONGS.DAT as a whole (a delete, an import,
// a repair) or create it: under the directory lock, the new file is written
// whole as songs.Tmp, synced, and only then put in place by one rename (or,
// for a file that does not exist yet, one link that never replaces a file),
// after which the directory is synced. After a failure or a crash at any
// moment SONGS.DAT is the complete old file or the complete new one.
//
// When SONGS.DAT is a symbolic link the new file is written beside the file
// it leads to and renamed over that, so the link stays a link and whoever
// reads through it (the game) sees the change.

#include <optional>
#include <span>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/record_file.h"
#include "songfile/song_record.h"

namespace quav {

// Where the song file's records are.
struct SongFilePlace {
  std::string name;       // the entry in the current directory, as spelled on disk
  std::string target;     // the file it leads to: `name` itself unless a link
  std::string directory;  // the directory `target` is in: "." for this one
  std::string tempPath;   // songs.Tmp in that directory
};

// Finds SONGS.DAT ignoring case and follows symbolic links to the file. None
// when there is no entry of that name. A link that leads nowhere is code 2,
// as a missing file is; a directory that cannot be read is an error unless
// the name as spelled is there.
std::optional<SongFilePlace> LocateSongFile(FileSystem& files, const std::string& location);

// What a change does with the file. Both calls run under the directory lock.
class SongFileChange {
 public:
  virtual ~SongFileChange() = default;
  // With the old file open at record 0, before anything is written. False:
  // leave SONGS.DAT as it is and write nothing at all.
  virtual bool Wanted(RecordFile& old);
  // Writes every record of the new file into `fresh`, in order. `old` is the
  // existing file at record 0, or null when there is none. It may be called a
  // second time (with the file that appeared) when a missing SONGS.DAT turned
  // up meanwhile, so it must be able to start again.
  virtual void Write(RecordFile* old, RecordFile& fresh) = 0;
};

enum class ChangeResult { kWritten, kDeclined };

// Where a failure is reported: the song file's own work, and the work on
// songs.Tmp with its rename or link.
struct StoreLocations {
  std::string data;
  std::string temp;
};

// Opens SONGS.DAT, lets `change` decide and write, and puts the new file in
// place, keeping the old file's permissions where the file system allows.
// With `createIfMissing` a missing SONGS.DAT is made from what Write gives;
// without it a missing file is code 2. Every failure raises the run-time
// error stop; a failure before the rename or link leaves SONGS.DAT untouched.
ChangeResult ChangeSongFile(FileSystem& files, const StoreLocations& locations,
                            SongFileChange& change, bool createIfMissing);

// Makes SONGS.DAT holding `records` (the header first), never replacing a
// file: false, with nothing changed, when one is there by then. The caller
// holds the directory lock.
bool CreateSongFile(FileSystem& files, const std::string& location,
                    std::span<const RecordBytes> records);

}  // namespace quav
