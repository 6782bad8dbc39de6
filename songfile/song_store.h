#pragma once
// The one way the programs reach SONGS.DAT. Every entry point takes the
// directory lock for its file work and finds the file once, ignoring case
// and following symbolic links:
// - OpenSongFileForReading: the file opened to be read, and measured;
// - AppendSong: one song added after the last, synced, as quavedit's add does;
// - ChangeSongFile: the file changed as a whole (a delete, an import, a
//   repair) or created; its calling sequence is given where it is declared.
// Every change says what it is (ChangeDescription), in the caller's words,
// and the store keeps that with the change.
// A whole-file change writes the new file as songs.Tmp, syncs it, and only
// then puts it in place by one rename (or, for a file that does not exist
// yet, one link that never replaces a file), after which the directory is
// synced. After a failure or a crash at any moment SONGS.DAT is the complete
// old file or the complete new one.
//
// When SONGS.DAT is a symbolic link the new file is written beside the file
// it leads to and renamed over that, so the link stays a link and whoever
// reads through it (the game) sees the change; SONGS.BAK and the history
// are kept beside that file too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/record_file.h"
#include "songfile/change_description.h"
#include "songfile/song_history.h"
#include "songfile/song_record.h"

namespace quav {

// Where a failure is reported: the song file's own work, and the work on
// songs.Tmp with its rename or link.
struct StoreLocations {
  std::string data;
  std::string temp;
};

// SONGS.DAT open for reading. Adds only append and every change renames a
// new file in, so the records counted under the lock stay what the open file
// holds while the caller reads them without it.
struct OpenedSongFile {
  std::unique_ptr<RecordFile> records;  // at record 0
  std::int64_t wholeRecords = 0;        // the header included
  long long sizeBytes = 0;              // a partial record at the end included
  std::string directory;                // where the file is: "." for this one
};

// How a reader opens the file. quavedit's list and its delete's count open
// it for reading and writing, as they always have, so a file the user may
// not change stops them at once (code 5) instead of partway; quavsongs's
// readers need no right to write it.
enum class SongFileAccess { kReadOnly, kReadWrite };

// None when there is no SONGS.DAT; a link that leads nowhere is code 2, and
// every failed file operation raises the run-time error stop at `location`.
// A `recordSize` of 1 reads the file as bytes, a partial record included.
std::optional<OpenedSongFile> OpenSongFileForReading(
    FileSystem& files, const std::string& location, std::size_t recordSize = kSongRecordSize,
    SongFileAccess access = SongFileAccess::kReadOnly);

// The file SONGS.DAT names, found ignoring case with its links followed:
// what is kept of it goes beside that file (SONGS.BAK, SONGS.HIS), so that
// every name of one file shares them. None when there is no SONGS.DAT; a
// link that leads nowhere is code 2. The caller holds the directory lock.
std::optional<std::string> SongFileTarget(FileSystem& files, const std::string& location);

enum class AppendResult { kAdded, kFileFull, kNoSongFile };

// What an add is, in the caller's words, asked for under the lock once the
// store has given the song its number.
using AppendDescriber = std::function<ChangeDescription(std::int32_t number)>;

// What an add that took effect tells its caller, learnt under the lock it
// was made under, so that a change made after it is never taken for it.
struct AppendReport {
  // Asked for: the fileTag (song_file_contents.h) of the file as the add
  // left it, which takes reading the whole file.
  bool tellFileTag = false;
  std::uint64_t entry = 0;  // the history's entry for the add; 0: none recorded
  std::uint64_t fileTag = 0;
};

// Appends `song` after the last whole record (a partial tail left by damage
// is overwritten) and syncs it before returning; its Number field is set to
// its position. A missing SONGS.DAT is made whole, the standard header for
// `headerMark` and the song, through songs.Tmp and a link, so a crash leaves
// no file or the finished one; without a mark it is kNoSongFile. A file
// without even the header stops with a read past the end (code 100).
// `describe` is asked once the number is known, for an add that is made.
// `report`, when given, is filled in for an add that is made.
AppendResult AppendSong(FileSystem& files, const std::string& location,
                        std::optional<std::int32_t> headerMark, RecordBytes& song,
                        const AppendDescriber& describe, AppendReport* report = nullptr);

// What a change of the whole file does with it; ChangeSongFile calls it under
// the directory lock, in the order the calling sequence below gives.
class SongFileChange {
 public:
  virtual ~SongFileChange() = default;
  // Looks at the old file, open at record 0, before anything is written, and
  // says whether to go on. False: leave SONGS.DAT as it is and write nothing
  // at all. By default true.
  virtual bool ShouldChange(RecordFile& old);
  // The same, told the path of the file `old` is (the file a link leads
  // to); by default ShouldChange. ChangeSongFile asks this one.
  virtual bool ShouldChangeAt(RecordFile& old, const std::string& path);
  // Says whether to make SONGS.DAT when there is none (asked only when a
  // missing file may be made), before anything is written. False: make
  // nothing. By default true.
  virtual bool ShouldCreate();
  // Writes every record of the new file into `fresh`, in order. `old` is the
  // existing file at record 0, or null when there is none. It may be called a
  // second time (with the file that appeared) when a missing SONGS.DAT turned
  // up meanwhile, so it must be able to start again.
  virtual void WriteNewFile(RecordFile* old, RecordFile& fresh) = 0;
  // Only for a change given a prepared file (PreparedSongFile), in place of
  // WriteNewFile: completes it with what only the lock tells, the records
  // before the ones written ahead (the header, the old songs an append
  // keeps). `old` as for WriteNewFile. False, with nothing written, when the
  // file found now does not fit what was written ahead (an append whose old
  // songs changed in number): WriteNewFile then makes songs.Tmp anew, reading
  // what was written ahead back from the prepared file. By default false.
  virtual bool CompletePrepared(RecordFile* old, RecordFile& prepared);
  // The fileTag of the file WriteNewFile (or CompletePrepared) wrote, for a
  // change that made it as it wrote, asked once the file is in place when
  // ChangeOptions::tellFileTag is set. None, the default: the store reads
  // the new file back for it.
  virtual std::optional<std::uint64_t> WrittenFileTag();
};

// A new SONGS.DAT begun before the lock is taken, so that a change whose bulk
// comes from a slow input (an import) writes each record once, at its final
// place, while it reads: a file with no name, made in the directory the new
// file will be renamed in, that vanishes when it is closed or the power goes
// unless ChangeSongFile names it songs.Tmp and puts it in place.
class PreparedSongFile {
 public:
  // The records, written ahead at their places in the new file.
  RecordFile& Records() { return records_; }
  // Where SONGS.DAT was when it was made: whether it was there, and the
  // directory it is in ("." when it was not there).
  bool SongFileFound() const { return songFileFound_; }
  const std::string& Directory() const { return directory_; }
  // Where failures of the writes made ahead are reported.
  const std::string& Location() const { return location_; }

 private:
  friend std::unique_ptr<PreparedSongFile> PrepareSongFile(FileSystem&, const OpenedSongFile*,
                                                           const std::string&);
  PreparedSongFile(FileSystem& files, const std::string& location, const OpenedSongFile* found);

  RecordFile records_;
  std::string location_;
  bool songFileFound_;
  std::string directory_;
};

// A prepared file beside `found` (the file OpenSongFileForReading gave, whose
// directory it takes: "." when it is null, for a new SONGS.DAT). Null where
// the system has no file without a name (no O_TMPFILE, as on macOS, or a
// file system that refuses one): the caller then keeps its records elsewhere.
// A failure to make one is the run-time error stop at `location`, which is
// where failures of its writes are reported until ChangeSongFile takes it.
std::unique_ptr<PreparedSongFile> PrepareSongFile(FileSystem& files, const OpenedSongFile* found,
                                                  const std::string& location);

// Whether a change keeps the file it replaces as SONGS.BAK beside it (one
// generation: the backup before goes). It is a second name of the old file,
// taken under the lock just before the new file is renamed into place, so
// it costs no copy; a file system without hard links gets a copy.
enum class Backup { kNone, kKeepOld };

// Where a change with Backup::kKeepOld keeps the old file: SONGS.BAK in the
// directory the file is in (OpenedSongFile::directory).
std::string BackupPathBeside(const std::string& directory);

// The backup a change made: its path, and the file it was taken of (SONGS.DAT
// as spelled, or the file its link leads to), for the way back.
struct BackupMade {
  std::string path;
  std::string replaced;
};

struct ChangeOptions {
  StoreLocations locations;
  // A missing SONGS.DAT is made from what WriteNewFile gives; without it a
  // missing file is code 2.
  bool createIfMissing = false;
  Backup backup = Backup::kNone;
  // The new file written ahead, or null (see below).
  PreparedSongFile* prepared = nullptr;
  // What the change is, kept by the store with the change it makes. Every
  // change gives one (a null one is a logic_error before the lock is taken).
  // The store reads it only once the new file is written and synced (the
  // history records it then, before the rename that puts the file in place),
  // so the change may complete it from what it finds under the lock (the
  // title of the song a delete drops).
  const ChangeDescription* description = nullptr;
  // For an undo, redo or restore: which it is and the entry it goes back
  // to, read with the description; null for any other change.
  const HistoryLink* historyLink = nullptr;
  // Tell the fileTag of SONGS.DAT as the change left it (ChangeResult).
  bool tellFileTag = false;
};

struct ChangeResult {
  // False: the change declined (ShouldChange or ShouldCreate), and nothing
  // was written.
  bool written = false;
  // With Backup::kKeepOld, the backup kept of the file replaced; none when
  // nothing was written or no file was there.
  std::optional<BackupMade> backup;
  // Learnt under the lock the change was made under, so that a change made
  // after it is never taken for it: the history's entry for it (0: none
  // recorded), and with tellFileTag the fileTag of the file it left.
  std::uint64_t entry = 0;
  std::uint64_t fileTag = 0;
};

// Opens SONGS.DAT, lets `change` decide and write, and puts the new file in
// place, keeping the old file's permissions where the file system allows.
// Every failure raises the run-time error stop; a failure before the rename
// or link leaves SONGS.DAT untouched.
//
// With `prepared`, the file written ahead becomes the new file when SONGS.DAT
// is still where it was (the same directory; there, or missing, as it was)
// and the change completes it (CompletePrepared): it is synced and named
// songs.Tmp, a stale one removed first, and put in place as songs.Tmp always
// is. Otherwise the change writes songs.Tmp itself (WriteNewFile).
//
// The calling sequence:
//  - Before: the caller may read the file (OpenSongFileForReading) and make
//    a prepared file beside it (PrepareSongFile), writing records into it for
//    as long as it likes, all without the lock; the store knows nothing of it
//    until ChangeSongFile is called.
//  - ChangeSongFile takes the directory lock and finds SONGS.DAT. Everything
//    below runs under that lock, in this thread, in this order. No callback
//    may call the store again (it would wait for the lock it holds); each may
//    throw, which lets the lock go and leaves SONGS.DAT as it was (a songs.Tmp
//    left behind is removed by the next change).
//  - There is a file: ShouldChange(old). False ends the call, written false.
//    No file: code 2 without createIfMissing, otherwise ShouldCreate().
//    False ends the call, written false.
//  - With a prepared file that fits: CompletePrepared(old, prepared). True:
//    the prepared file is synced, named songs.Tmp and put in place; done.
//  - Otherwise: songs.Tmp is created beside the file, WriteNewFile(old,
//    fresh) fills it, it is synced and put in place (the old file named
//    SONGS.BAK first, with Backup::kKeepOld).
//  - A missing file that appeared before the link: the steps repeat from
//    ShouldChange with that file, so WriteNewFile may run twice.
//  - The lock is released and the result returned. The prepared file is then
//    SONGS.DAT, or still without a name, to vanish when it is closed; it is
//    not given to a second call. `description` is no longer read.
//  - Where a history is kept (song_history.h), the change is recorded with
//    its description after the new file is synced and before it is put in
//    place; an entry whose rename or link then fails is taken back while
//    SONGS.DAT is still the file before.
ChangeResult ChangeSongFile(FileSystem& files, SongFileChange& change,
                            const ChangeOptions& options);

}  // namespace quav
