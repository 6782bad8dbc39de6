#include "tests/support/crash_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <stdexcept>

#include "tests/support/files.h"

namespace quav::test {
namespace {

constexpr long long kSectorBytes = 512;

void CheckPlainName(const std::string& path) {
  if (path.empty() || path == "." || path.find('/') != std::string::npos) {
    throw std::logic_error("CrashFileSystem keeps plain names in the current directory only: " +
                           path);
  }
}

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
  bool extending = true;
  for (long long start = offset; start < end;) {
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

CrashFileSystem::CrashFileSystem(FileSystem& inner, FileRules rules)
    : inner_(inner), rules_(rules) {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || entry.is_symlink()) {
      throw std::logic_error("CrashFileSystem keeps regular files only: " + name);
    }
    struct stat info {};
    if (inner_.Lstat(name, &info) != 0) throw std::logic_error("cannot stat " + name);
    const LiveKey key{info.st_dev, info.st_ino};
    auto found = live_.find(key);
    if (found == live_.end()) {
      found = live_.emplace(key, nextFile_++).first;
      files_[found->second].synced = ReadFileBytes(name);
    }
    syncedEntries_[name] = found->second;
  }
}

CrashFileSystem::~CrashFileSystem() {
  for (const auto& [fd, file] : openFiles_) inner_.Close(fd);
  for (const int fd : openDirectories_) inner_.Close(fd);
  openFiles_.clear();
  heldByAnotherProgram_.clear();
  // The last handles are gone: removals that waited for them are done, on the
  // real disk as on Windows's (after a power cut none is: its disk is kept).
  if (!crashed_) {
    for (const auto& [name, file] : std::map<std::string, int>(removedWhileOpen_)) {
      FinishRemovals(file);
    }
  }
}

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

int CrashFileSystem::DeletePending(const std::string& name) const {
  return Windows() && removedWhileOpen_.contains(name) ? -EACCES : 0;
}

void CrashFileSystem::FinishRemovals(int file) {
  if (IsOpen(file)) return;
  for (auto entry = removedWhileOpen_.begin(); entry != removedWhileOpen_.end();) {
    if (entry->second != file) {
      ++entry;
      continue;
    }
    if (inner_.Unlink(entry->first) != 0) throw std::logic_error("cannot remove " + entry->first);
    unsyncedEntries_.push_back(EntryChange{EntryKind::kUnlink, entry->first, {}, file});
    entry = removedWhileOpen_.erase(entry);
  }
}

bool CrashFileSystem::Enter() {
  if (crashed_) return false;
  ++calls_;
  if (calls_ == crashAt_) {
    crashed_ = true;
    throw PowerCut{};
  }
  return true;
}

int CrashFileSystem::FileNamed(const std::string& name) const {
  struct stat info {};
  if (inner_.Lstat(name, &info) != 0) return 0;
  const auto found = live_.find(LiveKey{info.st_dev, info.st_ino});
  return found == live_.end() ? 0 : found->second;
}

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
  if (path == ".") {
    const int fd = inner_.Open(path, flags, mode);
    if (fd >= 0) openDirectories_.push_back(fd);
    return fd;
  }
  CheckPlainName(path);
  if (const int refused = DeletePending(path)) return refused;
  struct stat before {};
  const bool existed = inner_.Lstat(path, &before) == 0;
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
    unsyncedEntries_.push_back(EntryChange{EntryKind::kCreate, path, {}, file});
  } else {
    const auto found = live_.find(key);
    if (found == live_.end()) throw std::logic_error("a file CrashFileSystem never saw: " + path);
    file = found->second;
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
  const long long at = inner_.Seek(fd, 0, SEEK_CUR);
  const long put = inner_.Write(fd, buffer, size);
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

int CrashFileSystem::Fsync(int fd) {
  if (!Enter()) return -EIO;
  if (std::find(openDirectories_.begin(), openDirectories_.end(), fd) != openDirectories_.end()) {
    for (const EntryChange& change : unsyncedEntries_) {
      switch (change.kind) {
        case EntryKind::kCreate:
        case EntryKind::kLink: syncedEntries_[change.name] = change.file; break;
        case EntryKind::kRename:
          syncedEntries_.erase(change.from);
          syncedEntries_[change.name] = change.file;
          break;
        case EntryKind::kUnlink: syncedEntries_.erase(change.name); break;
      }
    }
    unsyncedEntries_.clear();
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
  openFiles_.erase(fd);
  std::erase(openDirectories_, fd);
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
  const int moved = FileNamed(from);
  const int replaced = FileNamed(to);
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
    unsyncedEntries_.push_back(EntryChange{EntryKind::kRename, to, from, moved});
  }
  return renamed;
}

int CrashFileSystem::Unlink(const std::string& path) {
  if (!Enter()) return -EIO;
  CheckPlainName(path);
  if (const int refused = DeletePending(path)) return refused;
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
  const int removed = inner_.Unlink(path);
  if (removed == 0) unsyncedEntries_.push_back(EntryChange{EntryKind::kUnlink, path, {}, file});
  return removed;
}

int CrashFileSystem::Link(const std::string& from, const std::string& to) {
  if (!Enter()) return -EIO;
  CheckPlainName(from);
  CheckPlainName(to);
  for (const std::string* name : {&from, &to}) {
    if (const int refused = DeletePending(*name)) return refused;
  }
  const int linked = inner_.Link(from, to);
  if (linked == 0) {
    unsyncedEntries_.push_back(EntryChange{EntryKind::kLink, to, {}, FileNamed(to)});
  }
  return linked;
}

int CrashFileSystem::LinkOpenFile(int fd, const std::string& to) {
  if (!Enter()) return -EIO;
  CheckPlainName(to);
  if (Windows()) return -ENOSYS;  // Windows cannot name a file that has none
  const int file = FileOfDescriptor(fd);
  if (file == 0) throw std::logic_error("a descriptor CrashFileSystem never opened");
  const int linked = inner_.LinkOpenFile(fd, to);
  if (linked == 0) unsyncedEntries_.push_back(EntryChange{EntryKind::kLink, to, {}, file});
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

int CrashFileSystem::ListDirectory(std::vector<std::string>& names) {
  if (!Enter()) return -EIO;
  return inner_.ListDirectory(names);
}

int CrashFileSystem::Lock(int fd) {
  if (!Enter()) return -EIO;
  return inner_.Lock(fd);
}

DiskAfterPowerCut CrashFileSystem::PowerCutDisk(std::uint64_t seed) const {
  std::mt19937_64 random(seed);
  DiskAfterPowerCut disk;
  disk.names = syncedEntries_;
  for (const EntryChange& change : unsyncedEntries_) {
    if ((random() & 1) == 0) continue;  // this change never reached the disk
    switch (change.kind) {
      case EntryKind::kCreate:
      case EntryKind::kLink: disk.names[change.name] = change.file; break;
      case EntryKind::kRename:
        disk.names.erase(change.from);
        disk.names[change.name] = change.file;
        break;
      case EntryKind::kUnlink: disk.names.erase(change.name); break;
    }
  }
  for (const auto& [name, id] : disk.names) {
    if (disk.files.contains(id)) continue;
    const File& file = files_.at(id);
    std::string bytes = file.synced;
    for (const FileChange& change : file.unsynced) {
      if (change.truncation) {
        if ((random() & 1) != 0) bytes.resize(static_cast<std::size_t>(change.offset), '\0');
        continue;
      }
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

void CrashFileSystem::Restore(const DiskAfterPowerCut& disk) {
  std::vector<std::filesystem::path> old;
  for (const auto& entry : std::filesystem::directory_iterator(".")) old.push_back(entry.path());
  for (const auto& path : old) std::filesystem::remove_all(path);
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
