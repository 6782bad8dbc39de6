/*
 * Carries out file calls through an inner file system while keeping a record of what a power cut
 * would leave: the content of each file and the entries of each folder as last synced, and the
 * changes made since. Enter counts the calls and throws PowerCut at the chosen one; after that the
 * counted calls return -EIO. PowerCutDisk draws from a seed which unsynced changes reached the
 * disk, and Restore writes such a disk into the current directory. Files and folders go by numbers
 * of their own, found through device and inode, so that hard links and renames lead to the same
 * content. Windows's rules for open files can be applied on top.
 */
#include "tests/support/crash_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/files/open_flags.h"
#include "tests/support/files.h"

namespace quav::test {
namespace {

// The unit of a torn write: the bytes a write puts in one sector land together or not at all.
constexpr long long kSectorBytes = 512;

// A path below the current directory, each part a name.
void CheckPlainName(const std::string& path) {
  // One file must have one spelling, because pending removals are looked up by the path as text.
  // "a/../b" fails at its second part, and "a//b" at the empty one.
  bool plain = !path.empty() && path.front() != '/' && path.back() != '/';
  for (std::size_t start = 0; plain && start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part(path.data() + start, end - start);
    plain = !part.empty() && part != "." && part != "..";
    start = end + 1;
  }
  if (!plain) {
    throw std::logic_error("CrashFileSystem keeps paths below the current directory only: " + path);
  }
}

// Writes as a file does, past the end too: the gap is filled with zeros. With 3 bytes held, 2
// bytes at offset 5 give a length of 7, with zeros at 3 and 4.
void ApplyWrite(std::string& bytes, long long offset, std::string_view data) {
  const std::size_t at = static_cast<std::size_t>(offset);
  if (bytes.size() < at + data.size()) bytes.resize(at + data.size(), '\0');
  bytes.replace(at, data.size(), data);
}

// A write cut at sector boundaries: inside the old length each sector lands
// or not on its own; past it, the sectors land in order until one does not.
void ApplyTornWrite(std::string& bytes, long long offset, std::string_view data,
                    std::mt19937_64& random) {
  const long long end = offset + static_cast<long long>(data.size());
  // Cleared by a lost piece that starts at or past the current end, after which further pieces
  // there are lost too. With 512 bytes held and 1024 written at 512, losing the first sector loses
  // the second as well.
  bool extending = true;
  for (long long start = offset; start < end;) {
    // The next sector boundary after start, or the end of the write. 600 bytes at offset 500 are
    // cut into 500 to 512, 512 to 1024 and 1024 to 1100.
    const long long sectorEnd = std::min(end, (start / kSectorBytes + 1) * kSectorBytes);
    bool lands = (random() & 1) != 0;
    if (start >= static_cast<long long>(bytes.size())) {
      lands = lands && extending;
      extending = lands;
    }
    if (lands) {
      ApplyWrite(bytes, start,
                 data.substr(static_cast<std::size_t>(start - offset),
                             static_cast<std::size_t>(sectorEnd - start)));
    }
    start = sectorEnd;
  }
}

}  // namespace

// Takes what the current directory holds at this moment as already synced, so a power cut can lose
// later changes but not this starting state.
CrashFileSystem::CrashFileSystem(FileSystem& inner, FileRules rules)
    : inner_(inner), rules_(rules) {
  folders_.insert(kRoot);
  syncedEntries_[kRoot];
  // Folders come before what they hold.
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    // Turns "./a/b" into "a/b", the form that CheckPlainName accepts and the other methods are
    // given.
    paths.push_back(entry.path().lexically_relative(".").generic_string());
  }
  // "a" sorts before "a/b", and PlaceOf below needs the folder to have its number already.
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    // The link itself is looked at, not its target, so a symbolic link is refused here rather than
    // recorded as a file.
    const std::filesystem::file_status status = std::filesystem::symlink_status(path);
    const bool folder = std::filesystem::is_directory(status);
    if (!folder && !std::filesystem::is_regular_file(status)) {
      throw std::logic_error("CrashFileSystem keeps regular files and folders only: " + path);
    }
    struct stat info {};
    if (inner_.Lstat(path, &info) != 0) throw std::logic_error("cannot stat " + path);
    const LiveKey key{info.st_dev, info.st_ino};
    auto found = live_.find(key);
    // A second hard link to a file has the same device and inode, so it gets the number already
    // given and the content is read once.
    if (found == live_.end()) {
      found = live_.emplace(key, nextFile_++).first;
      if (folder) {
        folders_.insert(found->second);
        syncedEntries_[found->second];
      } else {
        files_[found->second].synced = ReadFileBytes(path);
      }
    }
    const auto [in, name] = PlaceOf(path);
    syncedEntries_[in][name] = found->second;
  }
}

// The handles and holds are dropped from the record before the removals are finished, since
// FinishRemovals does nothing for a file that still counts as open.
CrashFileSystem::~CrashFileSystem() {
  for (const auto& [fd, file] : openFiles_) inner_.Close(fd);
  for (const auto& [fd, folder] : openDirectories_) inner_.Close(fd);
  openFiles_.clear();
  heldByAnotherProgram_.clear();
  // The last handles are gone: removals that waited for them are done, on the
  // real disk as on Windows's (after a power cut none is: its disk is kept).
  if (!crashed_) {
    // Loops over a copy, because FinishRemovals erases entries from the map itself.
    for (const auto& [name, file] : std::map<std::string, int>(removedWhileOpen_)) {
      FinishRemovals(file);
    }
  }
}

// The hold is on the file's number, not its name, so it also covers the file's other hard links.
// It makes Unlink and Rename refuse with -EBUSY.
void CrashFileSystem::HoldAsAnotherProgram(const std::string& name) {
  if (!Windows()) throw std::logic_error("only Windows's rules let a program hold a file so");
  const int file = FileNamed(name);
  if (file == 0) throw std::logic_error("no file to hold: " + name);
  heldByAnotherProgram_.push_back(file);
}

bool CrashFileSystem::IsOpen(int file) const {
  if (std::find(heldByAnotherProgram_.begin(), heldByAnotherProgram_.end(), file) !=
      heldByAnotherProgram_.end()) {
    return true;
  }
  return std::any_of(openFiles_.begin(), openFiles_.end(),
                     [file](const auto& open) { return open.second == file; });
}

// Zero lets the call go on. Otherwise the name belongs to a file removed while open, and the
// caller returns the error unchanged. The check is needed because the name is still on the real
// disk, where the inner call would succeed.
int CrashFileSystem::DeletePending(const std::string& name) const {
  return Windows() && removedWhileOpen_.contains(name) ? -EACCES : 0;
}

// Runs after a handle is closed and does nothing while another one keeps the file open. Several
// hard links of one file may be waiting, so the loop goes on after the first match.
void CrashFileSystem::FinishRemovals(int file) {
  if (IsOpen(file)) return;
  for (auto entry = removedWhileOpen_.begin(); entry != removedWhileOpen_.end();) {
    if (entry->second != file) {
      ++entry;
      continue;
    }
    const auto [in, name] = PlaceOf(entry->first);
    if (inner_.Unlink(entry->first) != 0) throw std::logic_error("cannot remove " + entry->first);
    // The removal becomes a change to the folder at this point, not when Unlink was called, so a
    // power cut before the last close leaves the name in place.
    unsyncedEntries_.push_back(EntryChange{EntryKind::kUnlink, in, name, {}, file});
    entry = removedWhileOpen_.erase(entry);
  }
}

// The call is counted before the comparison and the throw comes before the inner call, so the call
// numbered crashAt_ has no effect on the disk.
bool CrashFileSystem::Enter() {
  if (crashed_) return false;
  ++calls_;
  if (calls_ == crashAt_) {
    // Set before the throw, so that file calls made while the stack unwinds get -EIO and do not
    // throw a second time.
    crashed_ = true;
    throw PowerCut{};
  }
  return true;
}

// Returns 0 both for a name that does not exist and for a file not on record. It asks the inner
// file system directly, so the lookup is not counted as a call and cannot be the crash point.
int CrashFileSystem::FileNamed(const std::string& name) const {
  struct stat info {};
  if (inner_.Lstat(name, &info) != 0) return 0;
  const auto found = live_.find(LiveKey{info.st_dev, info.st_ino});
  return found == live_.end() ? 0 : found->second;
}

// Splits at the last slash: "a/b/c" gives the number of folder "a/b" and the name "c", and a path
// without a slash lies in kRoot. The folder must exist on the real disk at the time of the call.
std::pair<int, std::string> CrashFileSystem::PlaceOf(const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {kRoot, path};
  const int folder = FileNamed(path.substr(0, slash));
  if (folder == 0 || !folders_.contains(folder)) {
    throw std::logic_error("a path through no folder CrashFileSystem keeps: " + path);
  }
  return {folder, path.substr(slash + 1)};
}

// Returns 0 for a folder's descriptor or an unknown one; Write and Fsync pass such a descriptor
// straight to the inner file system.
int CrashFileSystem::FileOfDescriptor(int fd) const {
  const auto found = openFiles_.find(fd);
  return found == openFiles_.end() ? 0 : found->second;
}

std::size_t CrashFileSystem::UnsyncedFileChanges() const {
  std::size_t changes = 0;
  for (const auto& [id, file] : files_) changes += file.unsynced.size();
  return changes;
}

int CrashFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  if (!Enter()) return -EIO;
#ifdef O_TMPFILE
  // The whole of O_TMPFILE is compared because on Linux it includes the O_DIRECTORY bit, and a
  // plain test for a common bit would also catch the opening of a folder. For the same reason this
  // comes before the folder case below.
  if (Windows() && (flags & O_TMPFILE) == O_TMPFILE) return -EOPNOTSUPP;
  if (path == "." && (flags & O_TMPFILE) == O_TMPFILE) {
    // A file with no name: kept as a file no entry leads to, so a power cut
    // loses it unless LinkOpenFile names it and the directory is synced.
    const int fd = inner_.Open(path, flags, mode);
    if (fd < 0) return fd;
    struct stat info {};
    if (inner_.Fstat(fd, &info) != 0) throw std::logic_error("cannot stat the new descriptor");
    const int file = nextFile_++;
    files_[file] = File{};
    live_[LiveKey{info.st_dev, info.st_ino}] = file;
    openFiles_[fd] = file;
    return fd;
  }
#endif
  if (path == "." || (flags & O_DIRECTORY) != 0) {
    if (path != ".") CheckPlainName(path);
    const int folder = path == "." ? kRoot : FileNamed(path);
    const int fd = inner_.Open(path, flags, mode);
    if (fd < 0) return fd;
    if ((path != "." && folder == kRoot) || !folders_.contains(folder)) {
      throw std::logic_error("a folder CrashFileSystem never saw: " + path);
    }
    openDirectories_[fd] = folder;
    return fd;
  }
  CheckPlainName(path);
  if (const int refused = DeletePending(path)) return refused;
  struct stat before {};
  // Has to be asked before the open, which may create the file and so hide whether it was there.
  // The folder and name are needed for a new file alone.
  const bool existed = inner_.Lstat(path, &before) == 0;
  const auto [in, name] = existed ? std::pair<int, std::string>{} : PlaceOf(path);
  const int fd = inner_.Open(path, flags, mode);
  if (fd < 0) return fd;
  struct stat info {};
  if (inner_.Fstat(fd, &info) != 0) throw std::logic_error("cannot stat the new descriptor");
  const LiveKey key{info.st_dev, info.st_ino};
  int file = 0;
  if (!existed) {
    // A new inode may reuse the number of one that is gone, so it is always
    // kept as a new file.
    file = nextFile_++;
    files_[file] = File{};
    live_[key] = file;
    unsyncedEntries_.push_back(EntryChange{EntryKind::kCreate, in, name, {}, file});
  } else {
    const auto found = live_.find(key);
    if (found == live_.end()) throw std::logic_error("a file CrashFileSystem never saw: " + path);
    file = found->second;
    // The real file is already empty, but the record keeps the old content until an Fsync, since a
    // power cut may lose the truncation.
    if ((flags & O_TRUNC) != 0) files_[file].unsynced.push_back(FileChange{true, 0, {}});
  }
  openFiles_[fd] = file;
  return fd;
}

long CrashFileSystem::Read(int fd, void* buffer, std::size_t size) {
  if (!Enter()) return -EIO;
  return inner_.Read(fd, buffer, size);
}

long CrashFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  if (!Enter()) return -EIO;
  const int file = FileOfDescriptor(fd);
  if (file == 0) return inner_.Write(fd, buffer, size);
  // The offset is read before the write moves it, and through the inner file system, so it does
  // not count as a call of its own.
  const long long at = inner_.Seek(fd, 0, SEEK_CUR);
  const long put = inner_.Write(fd, buffer, size);
  // After a short write just the bytes that were written are recorded; a failed write records
  // nothing.
  if (put > 0) {
    files_[file].unsynced.push_back(FileChange{
        false, at, std::string(static_cast<const char*>(buffer), static_cast<std::size_t>(put))});
  }
  return put;
}

long long CrashFileSystem::Seek(int fd, long long offset, int whence) {
  if (!Enter()) return -EIO;
  return inner_.Seek(fd, offset, whence);
}

int CrashFileSystem::Fstat(int fd, struct stat* info) {
  if (!Enter()) return -EIO;
  return inner_.Fstat(fd, info);
}

int CrashFileSystem::Ftruncate(int fd, long long length) {
  if (!Enter()) return -EIO;
  const int truncated = inner_.Ftruncate(fd, length);
  const int file = FileOfDescriptor(fd);
  if (truncated == 0 && file != 0) files_[file].unsynced.push_back(FileChange{true, length, {}});
  return truncated;
}

int CrashFileSystem::Fchmod(int fd, mode_t mode) {
  if (!Enter()) return -EIO;
  return inner_.Fchmod(fd, mode);
}

// Moves pending changes into the synced record. For a file that covers its content and not its
// name: a new file that was synced can still be lost until its folder is synced too. For files and
// folders on record the inner file system is not asked to sync, as the record stands for the disk.
int CrashFileSystem::Fsync(int fd) {
  if (!Enter()) return -EIO;
  if (const auto open = openDirectories_.find(fd); open != openDirectories_.end()) {
    // The folder's own entries reach the disk; those of every other wait.
    Entries& synced = syncedEntries_[open->second];
    // Changes are applied in the order they were made and then dropped. A file created as A and
    // renamed to B passes through A and ends as B alone.
    std::erase_if(unsyncedEntries_, [&](const EntryChange& change) {
      if (change.folder != open->second) return false;
      switch (change.kind) {
        case EntryKind::kCreate:
        case EntryKind::kLink: synced[change.name] = change.file; break;
        case EntryKind::kRename:
          synced.erase(change.from);
          synced[change.name] = change.file;
          break;
        case EntryKind::kUnlink: synced.erase(change.name); break;
      }
      return true;
    });
    return 0;
  }
  const int file = FileOfDescriptor(fd);
  if (file == 0) return inner_.Fsync(fd);
  File& kept = files_[file];
  for (const FileChange& change : kept.unsynced) {
    if (change.truncation) {
      kept.synced.resize(static_cast<std::size_t>(change.offset), '\0');
    } else {
      ApplyWrite(kept.synced, change.offset, change.bytes);
    }
  }
  kept.unsynced.clear();
  return 0;
}

int CrashFileSystem::Close(int fd) {
  // Not a crash point: a close changes nothing on the disk, so a cut there
  // leaves what a cut at the next call does, and destructors close, where
  // nothing may be thrown. The descriptor is closed after the crash too, so
  // a test that crashes thousands of runs keeps none open.
  const int file = FileOfDescriptor(fd);
  // The descriptor leaves the record before FinishRemovals asks whether the file is still open;
  // otherwise it would count itself and the removal would never be done.
  openFiles_.erase(fd);
  openDirectories_.erase(fd);
  const int closed = inner_.Close(fd);
  if (file != 0 && !crashed_) FinishRemovals(file);
  return closed;
}

int CrashFileSystem::Rename(const std::string& from, const std::string& to) {
  if (!Enter()) return -EIO;
  CheckPlainName(from);
  CheckPlainName(to);
  for (const std::string* name : {&from, &to}) {
    if (const int refused = DeletePending(*name)) return refused;
  }
  const auto [in, name] = PlaceOf(to);
  const auto [fromIn, fromName] = PlaceOf(from);
  if (in != fromIn) throw std::logic_error("a rename from one folder to another: " + from);
  // Both numbers are taken before the rename, because afterwards the old name leads nowhere and
  // the new one leads to the moved file.
  const int moved = FileNamed(from);
  const int replaced = FileNamed(to);
  // Under Windows's rules a file that is open cannot be replaced. The file being moved may be open
  // here, unless another program holds it, which the next test refuses.
  if (Windows() && moved != 0 && replaced != 0 && moved != replaced && IsOpen(replaced)) {
    return -EBUSY;
  }
  if (Windows() && moved != 0 &&
      std::find(heldByAnotherProgram_.begin(), heldByAnotherProgram_.end(), moved) !=
          heldByAnotherProgram_.end()) {
    return -EBUSY;
  }
  const int renamed = inner_.Rename(from, to);
  // Two names of one file: rename does nothing.
  if (renamed == 0 && moved != replaced) {
    unsyncedEntries_.push_back(EntryChange{EntryKind::kRename, in, name, fromName, moved});
  }
  return renamed;
}

int CrashFileSystem::Unlink(const std::string& path) {
  if (!Enter()) return -EIO;
  CheckPlainName(path);
  if (const int refused = DeletePending(path)) return refused;
  // Taken while the name still exists, as it cannot be looked up once the file is unlinked.
  const int file = FileNamed(path);
  if (Windows() && file != 0) {
    if (std::find(heldByAnotherProgram_.begin(), heldByAnotherProgram_.end(), file) !=
        heldByAnotherProgram_.end()) {
      return -EBUSY;
    }
    if (IsOpen(file)) {
      // The name stays, refusing every call, until the last handle goes.
      removedWhileOpen_[path] = file;
      return 0;
    }
  }
  const auto [in, name] = PlaceOf(path);
  const int removed = inner_.Unlink(path);
  if (removed == 0) unsyncedEntries_.push_back(EntryChange{EntryKind::kUnlink, in, name, {}, file});
  return removed;
}

int CrashFileSystem::Link(const std::string& from, const std::string& to) {
  if (!Enter()) return -EIO;
  CheckPlainName(from);
  CheckPlainName(to);
  for (const std::string* name : {&from, &to}) {
    if (const int refused = DeletePending(*name)) return refused;
  }
  // Holds a positive errno value and is returned negated, like the other errors here. The real
  // link is not attempted.
  if (linkRefusal_ != 0) return -linkRefusal_;
  const auto [in, name] = PlaceOf(to);
  const int linked = inner_.Link(from, to);
  if (linked == 0) {
    unsyncedEntries_.push_back(EntryChange{EntryKind::kLink, in, name, {}, FileNamed(to)});
  }
  return linked;
}

int CrashFileSystem::LinkOpenFile(int fd, const std::string& to) {
  if (!Enter()) return -EIO;
  CheckPlainName(to);
  if (Windows()) return -ENOSYS;  // Windows cannot name a file that has none
  const int file = FileOfDescriptor(fd);
  if (file == 0) throw std::logic_error("a descriptor CrashFileSystem never opened");
  const auto [in, name] = PlaceOf(to);
  const int linked = inner_.LinkOpenFile(fd, to);
  // The name waits for a sync of its folder, while the content keeps the number it had without a
  // name. Both must be synced before the file is sure to outlast a power cut.
  if (linked == 0) unsyncedEntries_.push_back(EntryChange{EntryKind::kLink, in, name, {}, file});
  return linked;
}

int CrashFileSystem::Readlink(const std::string& path, std::string& target) {
  if (!Enter()) return -EIO;
  return inner_.Readlink(path, target);
}

int CrashFileSystem::Lstat(const std::string& path, struct stat* info) {
  if (!Enter()) return -EIO;
  if (const int refused = DeletePending(path)) return refused;
  return inner_.Lstat(path, info);
}

// The names come from the real directory, so under Windows's rules a file removed while open is
// still listed until its last handle goes.
int CrashFileSystem::ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  if (!Enter()) return -EIO;
  if (directory != ".") CheckPlainName(directory);
  return inner_.ListDirectory(directory, names);
}

int CrashFileSystem::MakeDirectory(const std::string& path, mode_t mode) {
  if (!Enter()) return -EIO;
  CheckPlainName(path);
  if (const int refused = DeletePending(path)) return refused;
  const auto [in, name] = PlaceOf(path);
  const int made = inner_.MakeDirectory(path, mode);
  if (made != 0) return made;
  struct stat info {};
  if (inner_.Lstat(path, &info) != 0) throw std::logic_error("cannot stat the new folder");
  const int folder = nextFile_++;
  folders_.insert(folder);
  // Starts the new folder with an empty synced record. The folder's own name needs a sync of its
  // parent, and what is put in it needs a sync of the folder itself.
  syncedEntries_[folder];
  live_[LiveKey{info.st_dev, info.st_ino}] = folder;
  unsyncedEntries_.push_back(EntryChange{EntryKind::kCreate, in, name, {}, folder});
  return 0;
}

int CrashFileSystem::Lock(int fd) {
  if (!Enter()) return -EIO;
  return inner_.Lock(fd);
}

// Changes nothing in the record, so one crash can be tried with many seeds, and the same seed
// gives the same disk.
DiskAfterPowerCut CrashFileSystem::PowerCutDisk(std::uint64_t seed) const {
  std::mt19937_64 random(seed);
  std::map<int, Entries> names = syncedEntries_;
  for (const EntryChange& change : unsyncedEntries_) {
    // Each change is drawn on its own, so a later one can land without an earlier one. After
    // creating T and renaming it to S, the disk may hold neither name, T alone, or S alone, the
    // last even if the creation was lost.
    if ((random() & 1) == 0) continue;  // this change never reached the disk
    Entries& in = names[change.folder];
    switch (change.kind) {
      case EntryKind::kCreate:
      case EntryKind::kLink: in[change.name] = change.file; break;
      case EntryKind::kRename:
        in.erase(change.from);
        in[change.name] = change.file;
        break;
      case EntryKind::kUnlink: in.erase(change.name); break;
    }
  }
  DiskAfterPowerCut disk;
  AddToDisk(names, kRoot, "", disk);
  for (const auto& [name, id] : disk.names) {
    // A file with two names is drawn once, so both show the same content. A file that no surviving
    // name leads to is not on the disk at all.
    if (disk.files.contains(id)) continue;
    const File& file = files_.at(id);
    std::string bytes = file.synced;
    for (const FileChange& change : file.unsynced) {
      if (change.truncation) {
        // If the truncation is lost and a later write lands, old bytes stay behind it: 10 bytes
        // cut to 0 and then overwritten with 4 give 4 new bytes followed by 6 old ones.
        if ((random() & 1) != 0) bytes.resize(static_cast<std::size_t>(change.offset), '\0');
        continue;
      }
      // A lost write followed by one that lands leaves zeros: on an empty file, 4 bytes at 0 lost
      // and 4 at offset 4 kept give 8 bytes, the first half zero.
      switch (random() % 3) {
        case 0: break;  // lost
        case 1: ApplyWrite(bytes, change.offset, change.bytes); break;
        default: ApplyTornWrite(bytes, change.offset, change.bytes, random); break;
      }
    }
    disk.files[id] = std::move(bytes);
  }
  return disk;
}

// Walks down from the given folder through surviving entries, building full paths from the prefix.
// If a folder's own entry was lost, nothing below it is reached, even files that were synced.
void CrashFileSystem::AddToDisk(const std::map<int, Entries>& names, int folder,
                                const std::string& prefix, DiskAfterPowerCut& disk) const {
  const auto held = names.find(folder);
  if (held == names.end()) return;
  for (const auto& [name, id] : held->second) {
    const std::string path = prefix + name;
    if (folders_.contains(id)) {
      disk.folders.insert(path);
      AddToDisk(names, id, path + "/", disk);
    } else {
      disk.names[path] = id;
    }
  }
}

// Empties the current directory before writing, so it must be called with the test's own directory
// as the current one.
void CrashFileSystem::Restore(const DiskAfterPowerCut& disk) {
  std::vector<std::filesystem::path> old;
  // The paths are collected first, so that nothing is removed from the directory while it is being
  // iterated.
  for (const auto& entry : std::filesystem::directory_iterator(".")) old.push_back(entry.path());
  for (const auto& path : old) std::filesystem::remove_all(path);
  for (const std::string& folder : disk.folders) std::filesystem::create_directories(folder);
  // Maps a file's number to the first name written for it. A later name with the same number
  // becomes a hard link to that one, so the two still share one file as they did before the cut.
  std::map<int, std::string> written;
  for (const auto& [name, id] : disk.names) {
    const auto first = written.find(id);
    if (first != written.end()) {
      std::filesystem::create_hard_link(first->second, name);
    } else {
      WriteFileBytes(name, disk.files.at(id));
      written[id] = name;
    }
  }
}

}  // namespace quav::test
