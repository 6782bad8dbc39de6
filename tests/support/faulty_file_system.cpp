/*
 * Wraps another file system so that a test can make a chosen call fail or cut a chosen write
 * short. Each file call is first logged and counted in Enter, directly or through EnterOn, which
 * turns a descriptor into the path it was opened under. A nonzero answer there is an error number,
 * handed back negated in place of the real result; otherwise the inner file system does the work.
 * Faults are armed against call counts, so a test that numbers calls from 1 resets the counts
 * before the run it wants to strike.
 */
#include "tests/support/faulty_file_system.h"

#include <algorithm>

namespace quav {

const char* FileCallName(FileCall kind) {
  switch (kind) {
    case FileCall::kOpen: return "open";
    case FileCall::kRead: return "read";
    case FileCall::kWrite: return "write";
    case FileCall::kSeek: return "seek";
    case FileCall::kFstat: return "fstat";
    case FileCall::kFtruncate: return "ftruncate";
    case FileCall::kFchmod: return "fchmod";
    case FileCall::kFsync: return "fsync";
    case FileCall::kClose: return "close";
    case FileCall::kRename: return "rename";
    case FileCall::kUnlink: return "unlink";
    case FileCall::kLink: return "link";
    case FileCall::kLinkOpenFile: return "link open file";
    case FileCall::kReadlink: return "readlink";
    case FileCall::kLstat: return "lstat";
    case FileCall::kListDirectory: return "list directory";
    case FileCall::kMakeDirectory: return "make directory";
    case FileCall::kLock: return "lock";
    case FileCall::kAny: return "any";
  }
  return "?";
}

// Holds one fault at a time: a second call replaces the first. `k` is compared with counts that
// include calls already made since the last ResetCounts, so a fault that is not persistent and
// whose `k` has passed does not strike.
void FaultyFileSystem::FailCall(FileCall kind, long k, int error, bool persistent) {
  fault_ = Fault{kind, k, error, persistent};
}

void FaultyFileSystem::ShortenWrite(long k, std::size_t bytes, int error) {
  shortWrite_ = k;
  shortBytes_ = bytes;
  errorAfterShort_ = error;
}

// Counts, the log and the injected mark stay, so a fault armed next is still measured against the
// calls made so far.
void FaultyFileSystem::ClearFaults() {
  fault_ = Fault{};
  shortWrite_ = 0;
  failNextWrite_ = false;
}

// Armed faults stay and can strike again as the counts climb from zero. The descriptor paths stay
// too, since files may still be open.
void FaultyFileSystem::ResetCounts() {
  counts_.fill(0);
  trace_.clear();
  paths_.clear();
}

// A descriptor that was not opened through here, or is already closed, is logged with an empty
// path.
int FaultyFileSystem::EnterOn(FileCall kind, int fd) {
  const auto opened = opened_.find(fd);
  return Enter(kind, opened == opened_.end() ? std::string() : opened->second);
}

int FaultyFileSystem::Enter(FileCall kind, const std::string& path) {
  // Pushed in pairs, so one index gives a call's kind and its path; failed calls are logged too.
  trace_.push_back(kind);
  paths_.push_back(path);
  const long own = ++counts_[static_cast<std::size_t>(kind)];
  const long any = ++counts_[static_cast<std::size_t>(FileCall::kAny)];
  if (fault_.k == 0) return 0;
  const long n = fault_.kind == FileCall::kAny ? any : (fault_.kind == kind ? own : 0);
  if (n == 0) return 0;
  // With kWrite, k = 3 and persistent, writes 3, 4 and onward fail; without persistent only write
  // 3 does. With kAny the third call fails, whatever its kind.
  if (n == fault_.k || (fault_.persistent && n > fault_.k)) {
    injected_ = true;
    return fault_.error;
  }
  return 0;
}

int FaultyFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  if (const int error = Enter(FileCall::kOpen, path)) return -error;
  const int fd = inner_.Open(path, flags, mode);
  if (fd >= 0) opened_[fd] = path;
  return fd;
}

long FaultyFileSystem::Read(int fd, void* buffer, std::size_t size) {
  if (const int error = EnterOn(FileCall::kRead, fd)) return -error;
  return inner_.Read(fd, buffer, size);
}

long FaultyFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  if (const int error = EnterOn(FileCall::kWrite, fd)) return -error;
  // The error that follows a shortened write falls on the next write through any descriptor, and
  // only once.
  if (failNextWrite_) {
    failNextWrite_ = false;
    injected_ = true;
    return -errorAfterShort_;
  }
  // Enter has already counted this write, so the first one is number 1. With k = 2, 10 bytes and
  // ENOSPC, a second write of 100 bytes passes on 10, the third returns -ENOSPC and writes
  // nothing, and the fourth goes through.
  if (shortWrite_ != 0 && Calls(FileCall::kWrite) == shortWrite_) {
    injected_ = true;
    failNextWrite_ = errorAfterShort_ != 0;
    return inner_.Write(fd, buffer, std::min(size, shortBytes_));
  }
  return inner_.Write(fd, buffer, size);
}

long long FaultyFileSystem::Seek(int fd, long long offset, int whence) {
  if (const int error = EnterOn(FileCall::kSeek, fd)) return -error;
  return inner_.Seek(fd, offset, whence);
}

int FaultyFileSystem::Fstat(int fd, struct stat* info) {
  if (const int error = EnterOn(FileCall::kFstat, fd)) return -error;
  return inner_.Fstat(fd, info);
}

int FaultyFileSystem::Fchmod(int fd, mode_t mode) {
  if (const int error = EnterOn(FileCall::kFchmod, fd)) return -error;
  return inner_.Fchmod(fd, mode);
}

int FaultyFileSystem::Ftruncate(int fd, long long length) {
  if (const int error = EnterOn(FileCall::kFtruncate, fd)) return -error;
  return inner_.Ftruncate(fd, length);
}

int FaultyFileSystem::Fsync(int fd) {
  if (const int error = EnterOn(FileCall::kFsync, fd)) return -error;
  return inner_.Fsync(fd);
}

int FaultyFileSystem::Close(int fd) {
  const int error = EnterOn(FileCall::kClose, fd);
  // Runs even when an error is injected, so the real descriptor is not leaked; the path is
  // forgotten only after EnterOn has looked it up.
  const int closed = inner_.Close(fd);
  opened_.erase(fd);
  return error != 0 ? -error : closed;
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  // Logged under the new name, as both link calls are.
  if (const int error = Enter(FileCall::kRename, to)) return -error;
  return inner_.Rename(from, to);
}

int FaultyFileSystem::Unlink(const std::string& path) {
  if (const int error = Enter(FileCall::kUnlink, path)) return -error;
  return inner_.Unlink(path);
}

int FaultyFileSystem::Link(const std::string& from, const std::string& to) {
  if (const int error = Enter(FileCall::kLink, to)) return -error;
  return inner_.Link(from, to);
}

int FaultyFileSystem::LinkOpenFile(int fd, const std::string& to) {
  if (const int error = Enter(FileCall::kLinkOpenFile, to)) return -error;
  return inner_.LinkOpenFile(fd, to);
}

int FaultyFileSystem::Readlink(const std::string& path, std::string& target) {
  if (const int error = Enter(FileCall::kReadlink, path)) return -error;
  return inner_.Readlink(path, target);
}

int FaultyFileSystem::Lstat(const std::string& path, struct stat* info) {
  if (const int error = Enter(FileCall::kLstat, path)) return -error;
  return inner_.Lstat(path, info);
}

int FaultyFileSystem::Stamp(const std::string& path, PathStamp& stamp) {
  // Shares the kLstat count, so a fault set on lstat strikes stamps as well.
  if (const int error = Enter(FileCall::kLstat, path)) return -error;
  return inner_.Stamp(path, stamp);
}

int FaultyFileSystem::ListDirectory(const std::string& directory, std::vector<std::string>& names) {
  if (const int error = Enter(FileCall::kListDirectory, directory)) return -error;
  return inner_.ListDirectory(directory, names);
}

int FaultyFileSystem::MakeDirectory(const std::string& path, mode_t mode) {
  if (const int error = Enter(FileCall::kMakeDirectory, path)) return -error;
  return inner_.MakeDirectory(path, mode);
}

int FaultyFileSystem::Lock(int fd) {
  if (const int error = EnterOn(FileCall::kLock, fd)) return -error;
  return inner_.Lock(fd);
}

}  // namespace quav
