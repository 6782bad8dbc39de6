#include "songfile/song_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/directory_paths.h"
#include "platform/files/directory_search.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replace.h"
#include "songfile/history_recording.h"
#include "songfile/song_file.h"
#include "songfile/song_file_contents.h"

namespace quav {
namespace {

// Where the song file's records are.
struct SongFilePlace {
  std::string name;          // the entry in the current directory, as spelled on disk
  std::string target;        // the file it leads to: `name` itself unless a link
  std::string directory;     // the directory `target` is in: "." for this one
  std::string tempPath;      // songs.Tmp in that directory
  bool isDirectory = false;  // `target` is a directory, which no open for writing takes
};

// As the kernel's own limit on links followed in one lookup.
constexpr int kMostLinksFollowed = 40;

// Follows `path` while it is a symbolic link; the file it ends at, or an
// error code.
std::string FollowLinks(FileSystem& files, std::string path, const std::string& location,
                        bool& isDirectory) {
  for (int followed = 0;; ++followed) {
    struct stat info {};
    const int stated = files.Lstat(path, &info);
    if (stated < 0) RaiseForErrno(-stated, location);
    if (!S_ISLNK(info.st_mode)) {
      isDirectory = S_ISDIR(info.st_mode);
      return path;
    }
    if (followed == kMostLinksFollowed) RaiseForErrno(ELOOP, location);
    std::string target;
    const int read = files.Readlink(path, target);
    if (read < 0) RaiseForErrno(-read, location);
    path =
        !target.empty() && target[0] == '/' ? target : PathInDirectory(DirectoryOf(path), target);
  }
}

// Finds SONGS.DAT ignoring case and follows symbolic links to the file. None
// when there is no entry of that name. A link that leads nowhere is code 2,
// as a missing file is; a directory that cannot be read is an error unless
// the name as spelled is there.
std::optional<SongFilePlace> LocateSongFile(FileSystem& files, const std::string& location) {
  int listed = 0;
  const auto matches = MatchingEntryNames(files, kSongFileName, &listed);
  std::string name(kSongFileName);
  if (matches) {
    if (matches->empty()) return std::nullopt;
    name = matches->front();
  } else {
    // A directory that cannot be read does not tell that the file is
    // missing: the name as spelled is tried, and without it that is an error,
    // never a reason to make a new file.
    struct stat info {};
    if (files.Lstat(name, &info) != 0) RaiseForErrno(-listed, location);
  }
  SongFilePlace place;
  place.name = name;
  place.target = FollowLinks(files, name, location, place.isDirectory);
  place.directory = DirectoryOf(place.target);
  place.tempPath = PathInDirectory(place.directory, kTempFileName);
  return place;
}

// Makes SONGS.DAT holding `records` (the header first), never replacing a
// file: false, with nothing changed, when one is there by then. The caller
// holds the directory lock.
bool CreateSongFile(FileSystem& files, const std::string& location,
                    std::span<const RecordBytes> records, const HistoryNote& note,
                    std::uint64_t& entry) {
  // The directory is searched again here: a listing that failed earlier must
  // not let a second spelling of the name be made beside an existing file.
  int listed = 0;
  const auto matches = MatchingEntryNames(files, kSongFileName, &listed);
  if (!matches) RaiseForErrno(-listed, location);
  if (!matches->empty()) return false;
  RecordFile fresh(files, kSongRecordSize, location);
  fresh.CreateFresh(kTempFileName);
  for (const RecordBytes& record : records) fresh.Write(record);
  fresh.Sync();
  fresh.Close();
  const std::uint64_t recorded = RecordReplacement(files, "", fresh.NameOnDisk(), &note, location);
  const bool linked =
      LinkNewFile(files, fresh.NameOnDisk(), std::string(kSongFileName), ".", location);
  if (!linked && recorded) VoidLatestChange(files, std::string(kSongFileName), location);
  entry = linked ? recorded : 0;
  return linked;
}

// What the history keeps of a change: its description and, for an undo,
// redo or restore, the entry it goes back to.
HistoryNote NoteOf(const ChangeOptions& options) {
  HistoryNote note;
  if (options.description) note.description = *options.description;
  if (options.historyLink) {
    note.kind = options.historyLink->kind;
    note.ref = options.historyLink->ref;
  }
  return note;
}

// SONGS.BAK made the old file's second name. The rename that follows syncs
// the directory, and with it this entry.
void KeepBackup(FileSystem& files, const SongFilePlace& place, mode_t mode,
                const std::string& location) {
  const std::string backup = BackupPathBeside(place.directory);
  const int removed = files.Unlink(backup);
  if (removed < 0 && removed != -ENOENT) RaiseForErrno(-removed, location);
  LinkOrCopyFile(files, place.target, backup, mode, location);
}

// Puts the finished, synced new file `temp` in place of the old file, or,
// with none, links it in as SONGS.DAT. False only when a missing file
// appeared before the link. `entry`: the history's entry for the change.
bool PlaceNewFile(FileSystem& files, const StoreLocations& locations,
                  const std::optional<SongFilePlace>& place, RecordFile* old, Backup backup,
                  const std::string& temp, const ChangeOptions& options, std::uint64_t& entry,
                  const ScansOfChange* scans = nullptr) {
  const std::string& location = locations.temp;
  // Read now, once the change has written the new file and completed its
  // description.
  const HistoryNote note = NoteOf(options);
  if (old) {
    const auto mode = static_cast<mode_t>(old->OpenedMode());
    old->Close();
    // Listed before the rename, so that the history never misses a change
    // that took effect; one whose rename then fails is taken off again (or,
    // after a crash, at the next opening).
    const std::uint64_t recorded =
        note.description.sameBytes
            ? 0
            : RecordReplacement(files, place->target, temp, &note, locations.data, scans);
    try {
      if (backup == Backup::kKeepOld) KeepBackup(files, *place, mode, locations.data);
      ReplaceFile(files, temp, place->target, place->directory, location);
    } catch (const RunTimeError&) {
      if (recorded) VoidLatestChange(files, place->target, locations.data);
      throw;
    }
    entry = recorded;
    return true;
  }
  const std::uint64_t recorded = RecordReplacement(files, "", temp, &note, locations.data, scans);
  bool linked = false;
  try {
    linked = LinkNewFile(files, temp, std::string(kSongFileName), ".", location);
  } catch (const RunTimeError&) {
    if (recorded) VoidLatestChange(files, std::string(kSongFileName), locations.data);
    throw;
  }
  if (!linked && recorded) VoidLatestChange(files, std::string(kSongFileName), locations.data);
  entry = linked ? recorded : 0;
  return linked;
}

// The prepared file can become the new file: SONGS.DAT is where it was when
// the file was made (in the same directory, there or missing as it was), and
// the file has no name yet (a second pass, after a file appeared at the
// link, finds it named and gone again).
bool PreparedFits(PreparedSongFile& prepared, const std::optional<SongFilePlace>& place) {
  if (!prepared.Records().NameOnDisk().empty()) return false;
  if (place.has_value() != prepared.SongFileFound()) return false;
  return !place || place->directory == prepared.Directory();
}

// The prepared file completed, synced, named songs.Tmp and put in place:
// what PlaceNewFile says, or none when the change cannot complete it (and
// nothing was written). A failure once it has its name removes the name
// again, so nothing but the complete old file is left.
std::optional<bool> CompleteAndPlace(FileSystem& files, const StoreLocations& locations,
                                     SongFileChange& change,
                                     const std::optional<SongFilePlace>& place, RecordFile* old,
                                     Backup backup, PreparedSongFile& prepared,
                                     const ChangeOptions& options, std::uint64_t& entry) {
  RecordFile& fresh = prepared.Records();
  const std::string aheadLocation = prepared.Location();
  fresh.SetLocation(locations.temp);
  if (!change.CompletePrepared(old, fresh)) {
    fresh.SetLocation(aheadLocation);
    return std::nullopt;
  }
  if (old) fresh.SetModeIfPossible(old->OpenedMode());
  fresh.Sync();
  if (place && place->directory != ".") {
    fresh.NameFreshPath(place->tempPath);
  } else {
    fresh.NameFresh(kTempFileName);
  }
  bool placed = false;
  try {
    placed = PlaceNewFile(files, locations, place, old, backup, fresh.NameOnDisk(), options, entry);
  } catch (const RunTimeError&) {
    files.Unlink(fresh.NameOnDisk());  // gone already once the rename took it
    throw;
  }
  // Read again when a file appeared at the link and WriteNewFile makes songs.Tmp.
  fresh.SetLocation(aheadLocation);
  return placed;
}

enum class Placed { kPlaced, kFileAppeared, kDeclined };

// Writes the new file and puts it in place: the prepared file where it fits,
// otherwise songs.Tmp written anew beside the target. kFileAppeared when a
// missing file appeared before the link; kDeclined when the change refused
// what it wrote (ShouldPlace), which is then gone.
Placed WriteAndPlace(FileSystem& files, const StoreLocations& locations, SongFileChange& change,
                     const std::optional<SongFilePlace>& place, RecordFile* old, Backup backup,
                     PreparedSongFile* prepared, const ChangeOptions& options,
                     std::uint64_t& entry) {
  if (prepared && PreparedFits(*prepared, place)) {
    const std::optional<bool> placed =
        CompleteAndPlace(files, locations, change, place, old, backup, *prepared, options, entry);
    if (placed) return *placed ? Placed::kPlaced : Placed::kFileAppeared;
  }
  RecordFile fresh(files, kSongRecordSize, locations.temp);
  if (place && place->directory != ".") {
    fresh.CreateFreshPath(place->tempPath);
  } else {
    fresh.CreateFresh(kTempFileName);
  }
  // The new file takes the old one's place, so it takes its permissions too
  // (the game's account may read it through its group).
  if (old) fresh.SetModeIfPossible(old->OpenedMode());
  change.WriteNewFile(old, fresh);
  if (!change.ShouldPlace()) {
    fresh.Close();
    files.Unlink(fresh.NameOnDisk());
    return Placed::kDeclined;
  }
  fresh.Sync();
  fresh.Close();
  try {
    return PlaceNewFile(files, locations, place, old, backup, fresh.NameOnDisk(), options, entry,
                        change.ScansMade())
               ? Placed::kPlaced
               : Placed::kFileAppeared;
  } catch (const RunTimeError& error) {
    // A failed rename keeps the complete songs.Tmp, as the game's own tools
    // left it, except when the cause is another program holding SONGS.DAT
    // (Windows): the user is told to close it and try again, and finds the
    // folder as it was.
    if (error.code == kSharingViolation) files.Unlink(fresh.NameOnDisk());
    throw;
  }
}

}  // namespace

bool SongFileChange::ShouldChange(RecordFile&) { return true; }
bool SongFileChange::ShouldChangeAt(RecordFile& old, const std::string&) {
  return ShouldChange(old);
}
bool SongFileChange::ShouldCreate() { return true; }
bool SongFileChange::CompletePrepared(RecordFile*, RecordFile&) { return false; }
bool SongFileChange::ShouldPlace() { return true; }
const ScansOfChange* SongFileChange::ScansMade() const { return nullptr; }
std::optional<std::uint64_t> SongFileChange::WrittenFileTag() { return std::nullopt; }

PreparedSongFile::PreparedSongFile(FileSystem& files, const std::string& location,
                                   const OpenedSongFile* found)
    : records_(files, kSongRecordSize, location),
      location_(location),
      songFileFound_(found != nullptr),
      directory_(found ? found->directory : std::string(".")) {}

std::unique_ptr<PreparedSongFile> PrepareSongFile(FileSystem& files, const OpenedSongFile* found,
                                                  const std::string& location) {
  std::unique_ptr<PreparedSongFile> prepared(new PreparedSongFile(files, location, found));
  if (!prepared->records_.CreateUnnamed(prepared->directory_)) return nullptr;
  return prepared;
}

std::string BackupPathBeside(const std::string& directory) {
  return PathInDirectory(directory, kBackupFileName);
}

ChangeResult ChangeSongFile(FileSystem& files, SongFileChange& change,
                            const ChangeOptions& options) {
  if (options.description == nullptr) {
    throw std::logic_error("a change of SONGS.DAT without its description");
  }
  const StoreLocations& locations = options.locations;
  const std::string& location = locations.data;
  ChangeResult result;
  std::string placedAt(kSongFileName);  // a file made anew is linked in as SONGS.DAT
  DirectoryLock lock(files, location);
  for (;;) {
    const std::optional<SongFilePlace> place = LocateSongFile(files, location);
    if (!place && !options.createIfMissing) RaiseForErrno(ENOENT, location);
    if (!place) {
      if (!change.ShouldCreate()) {
        lock.Release();
        return result;
      }
      const Placed placed = WriteAndPlace(files, locations, change, place, nullptr, options.backup,
                                          options.prepared, options, result.entry);
      if (placed == Placed::kDeclined) {
        lock.Release();
        return result;
      }
      if (placed == Placed::kPlaced) break;
      continue;  // a file appeared meanwhile: change that one instead
    }
    RecordFile old(files, kSongRecordSize, location);
    old.OpenPath(place->target);
    if (!change.ShouldChangeAt(old, place->target)) {
      old.Close();
      lock.Release();
      return result;
    }
    old.Seek(0);
    if (WriteAndPlace(files, locations, change, place, &old, options.backup, options.prepared,
                      options, result.entry) == Placed::kDeclined) {
      old.Close();
      lock.Release();
      return result;
    }
    if (options.backup == Backup::kKeepOld) {
      result.backup = BackupMade{BackupPathBeside(place->directory), place->target};
    }
    placedAt = place->target;
    break;
  }
  // Still under the lock: the file is the one this change left.
  if (options.tellFileTag) {
    const std::optional<std::uint64_t> written = change.WrittenFileTag();
    result.fileTag = written ? *written : FileTagAt(files, placedAt, location);
  }
  lock.Release();
  result.written = true;
  return result;
}

std::optional<std::string> SongFileTarget(FileSystem& files, const std::string& location) {
  const std::optional<SongFilePlace> place = LocateSongFile(files, location);
  if (!place) return std::nullopt;
  return place->target;
}

std::optional<OpenedSongFile> OpenSongFileForReading(FileSystem& files, const std::string& location,
                                                     std::size_t recordSize,
                                                     SongFileAccess access) {
  DirectoryLock lock(files, location);
  const std::optional<SongFilePlace> place = LocateSongFile(files, location);
  if (!place) {
    lock.Release();
    return std::nullopt;
  }
  // Refused as an open for reading and writing refuses it, so a reader and a
  // writer say the same of a directory named SONGS.DAT.
  if (place->isDirectory) RaiseForErrno(EISDIR, location);
  OpenedSongFile opened;
  opened.records = std::make_unique<RecordFile>(files, recordSize, location);
  if (access == SongFileAccess::kReadWrite) {
    opened.records->OpenPath(place->target);
  } else {
    opened.records->OpenPathForReading(place->target);
  }
  opened.wholeRecords = opened.records->Size();
  opened.sizeBytes = opened.records->SizeBytes();
  opened.directory = place->directory;
  lock.Release();
  return opened;
}

AppendResult AppendSong(FileSystem& files, const std::string& location,
                        std::optional<std::int32_t> headerMark, RecordBytes& song,
                        const AppendDescriber& describe, AppendReport* report) {
  AppendReport unasked;
  AppendReport& told = report ? *report : unasked;
  DirectoryLock lock(files, location);
  std::optional<SongFilePlace> place = LocateSongFile(files, location);
  if (!place) {
    if (!headerMark) {
      lock.Release();
      return AppendResult::kNoSongFile;
    }
    // The first song: the header and the song are made whole as songs.Tmp
    // and linked into place, so a crash leaves no file or the finished one,
    // never an empty file that would stop every later addition. The link
    // never replaces a file the search missed; the song is then appended.
    NumberByPosition(song, 1);
    const RecordBytes records[] = {EncodeHeaderRecord(*headerMark), song};
    // Asked for under the lock, once the number is known: what the add is,
    // for the history, which lists it before the link (and takes it back
    // should a file have appeared there).
    HistoryNote note;
    note.description = describe(1);
    if (CreateSongFile(files, location, records, note, told.entry)) {
      if (told.tellFileTag) {
        told.fileTag = FileTagAt(files, std::string(kSongFileName), location);
      }
      lock.Release();
      return AppendResult::kAdded;
    }
    place = LocateSongFile(files, location);
    if (!place) RaiseForErrno(ENOENT, location);
  }

  RecordFile file(files, kSongRecordSize, location);
  file.OpenPath(place->target);
  // A file without even the header stops here with a read past the end.
  RecordBytes scratch;
  file.Read(scratch);
  // Whole records only: a partial tail left by damage is overwritten below.
  const std::int64_t records = file.Size();
  if (records > kMaxSongs) {
    file.Close();
    lock.Release();
    return AppendResult::kFileFull;
  }
  NumberByPosition(song, records);
  // Asked for under the lock, once the number is known: what the add is,
  // listed in the history once the song is on disk.
  HistoryNote note;
  note.description = describe(static_cast<std::int32_t>(records));
  AppendRecording recording(files, place->target, &note, location);
  recording.Begin(song);
  try {
    file.Seek(records);
    file.Write(song);
    file.Sync();  // on disk before the user is told so
    file.Close();
  } catch (const RunTimeError&) {
    recording.Failed();
    throw;
  }
  told.entry = recording.Finish(song);
  if (told.tellFileTag) told.fileTag = FileTagAt(files, place->target, location);
  lock.Release();
  return AppendResult::kAdded;
}

}  // namespace quav
