#include "songfile/song_store.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/directory_search.h"
#include "platform/files/file_lock.h"
#include "platform/files/file_replace.h"
#include "songfile/song_file.h"

namespace quav {
namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMostLinksFollowed = 40;

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string InDirectory(const std::string& directory, std::string_view name) {
  std::string path;
  if (directory != ".") {
    path.append(directory);
    if (path.back() != '/') path.push_back('/');
  }
  path.append(name);
  return path;
}

// Follows `path` while it is a symbolic link; the file it ends at, or an
// error code.
std::string FollowLinks(FileSystem& files, std::string path, const std::string& location) {
  for (int followed = 0;; ++followed) {
    struct stat info {};
    const int stated = files.Lstat(path, &info);
    if (stated < 0) RaiseRunTimeError(DosCodeForErrno(-stated), location);
    if (!S_ISLNK(info.st_mode)) return path;
    if (followed == kMostLinksFollowed) RaiseRunTimeError(DosCodeForErrno(ELOOP), location);
    std::string target;
    const int read = files.Readlink(path, target);
    if (read < 0) RaiseRunTimeError(DosCodeForErrno(-read), location);
    path = !target.empty() && target[0] == '/' ? target : InDirectory(DirectoryOf(path), target);
  }
}

// Writes the new file through songs.Tmp beside the target and puts it in
// place. False only when a missing file appeared before the link.
bool WriteAndPlace(FileSystem& files, const StoreLocations& locations, SongFileChange& change,
                   const std::optional<SongFilePlace>& place, RecordFile* old) {
  const std::string& location = locations.temp;
  const std::string directory = place ? place->directory : ".";
  RecordFile fresh(files, kSongRecordSize, location);
  if (place && place->directory != ".") {
    fresh.CreateFreshPath(place->tempPath);
  } else {
    fresh.CreateFresh(kTempFileName);
  }
  // The new file takes the old one's place, so it takes its permissions too
  // (the game's account may read it through its group).
  if (old) fresh.SetModeIfPossible(old->OpenedMode());
  change.Write(old, fresh);
  fresh.Sync();
  fresh.Close();
  if (old) {
    old->Close();
    ReplaceFile(files, fresh.NameOnDisk(), place->target, directory, location);
    return true;
  }
  return LinkNewFile(files, fresh.NameOnDisk(), std::string(kSongFileName), ".", location);
}

}  // namespace

bool SongFileChange::Wanted(RecordFile&) { return true; }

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
    if (files.Lstat(name, &info) != 0) RaiseRunTimeError(DosCodeForErrno(-listed), location);
  }
  SongFilePlace place;
  place.name = name;
  place.target = FollowLinks(files, name, location);
  place.directory = DirectoryOf(place.target);
  place.tempPath = InDirectory(place.directory, kTempFileName);
  return place;
}

ChangeResult ChangeSongFile(FileSystem& files, const StoreLocations& locations,
                            SongFileChange& change, bool createIfMissing) {
  const std::string& location = locations.data;
  DirectoryLock lock(files, location);
  for (;;) {
    const std::optional<SongFilePlace> place = LocateSongFile(files, location);
    if (!place && !createIfMissing) RaiseRunTimeError(DosCodeForErrno(ENOENT), location);
    if (!place) {
      if (WriteAndPlace(files, locations, change, place, nullptr)) break;
      continue;  // a file appeared meanwhile: change that one instead
    }
    RecordFile old(files, kSongRecordSize, location);
    old.OpenPath(place->target);
    if (!change.Wanted(old)) {
      old.Close();
      lock.Release();
      return ChangeResult::kDeclined;
    }
    old.Seek(0);
    WriteAndPlace(files, locations, change, place, &old);
    break;
  }
  lock.Release();
  return ChangeResult::kWritten;
}

bool CreateSongFile(FileSystem& files, const std::string& location,
                    std::span<const RecordBytes> records) {
  // The directory is searched again here: a listing that failed earlier must
  // not let a second spelling of the name be made beside an existing file.
  int listed = 0;
  const auto matches = MatchingEntryNames(files, kSongFileName, &listed);
  if (!matches) RaiseRunTimeError(DosCodeForErrno(-listed), location);
  if (!matches->empty()) return false;
  RecordFile fresh(files, kSongRecordSize, location);
  fresh.CreateFresh(kTempFileName);
  for (const RecordBytes& record : records) fresh.Write(record);
  fresh.Sync();
  fresh.Close();
  return LinkNewFile(files, fresh.NameOnDisk(), std::string(kSongFileName), ".", location);
}

}  // namespace quav
