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
    case FileCall::kLock: return "lock";
    case FileCall::kAny: return "any";
  }
  return "?";
}

void FaultyFileSystem::FailCall(FileCall kind, long k, int error, bool persistent) {
  fault_ = Fault{kind, k, error, persistent};
}

void FaultyFileSystem::ShortenWrite(long k, std::size_t bytes, int error) {
  shortWrite_ = k;
  shortBytes_ = bytes;
  errorAfterShort_ = error;
}

void FaultyFileSystem::ClearFaults() {
  fault_ = Fault{};
  shortWrite_ = 0;
  failNextWrite_ = false;
}

void FaultyFileSystem::ResetCounts() {
  counts_.fill(0);
  trace_.clear();
}

int FaultyFileSystem::Enter(FileCall kind) {
  trace_.push_back(kind);
  const long own = ++counts_[static_cast<std::size_t>(kind)];
  const long any = ++counts_[static_cast<std::size_t>(FileCall::kAny)];
  if (fault_.k == 0) return 0;
  const long n = fault_.kind == FileCall::kAny ? any : (fault_.kind == kind ? own : 0);
  if (n == 0) return 0;
  if (n == fault_.k || (fault_.persistent && n > fault_.k)) {
    injected_ = true;
    return fault_.error;
  }
  return 0;
}

int FaultyFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  if (const int error = Enter(FileCall::kOpen)) return -error;
  return inner_.Open(path, flags, mode);
}

long FaultyFileSystem::Read(int fd, void* buffer, std::size_t size) {
  if (const int error = Enter(FileCall::kRead)) return -error;
  return inner_.Read(fd, buffer, size);
}

long FaultyFileSystem::Write(int fd, const void* buffer, std::size_t size) {
  if (const int error = Enter(FileCall::kWrite)) return -error;
  if (failNextWrite_) {
    failNextWrite_ = false;
    injected_ = true;
    return -errorAfterShort_;
  }
  if (shortWrite_ != 0 && Calls(FileCall::kWrite) == shortWrite_) {
    injected_ = true;
    failNextWrite_ = errorAfterShort_ != 0;
    return inner_.Write(fd, buffer, std::min(size, shortBytes_));
  }
  return inner_.Write(fd, buffer, size);
}

long long FaultyFileSystem::Seek(int fd, long long offset, int whence) {
  if (const int error = Enter(FileCall::kSeek)) return -error;
  return inner_.Seek(fd, offset, whence);
}

int FaultyFileSystem::Fstat(int fd, struct stat* info) {
  if (const int error = Enter(FileCall::kFstat)) return -error;
  return inner_.Fstat(fd, info);
}

int FaultyFileSystem::Fchmod(int fd, mode_t mode) {
  if (const int error = Enter(FileCall::kFchmod)) return -error;
  return inner_.Fchmod(fd, mode);
}

int FaultyFileSystem::Ftruncate(int fd, long long length) {
  if (const int error = Enter(FileCall::kFtruncate)) return -error;
  return inner_.Ftruncate(fd, length);
}

int FaultyFileSystem::Fsync(int fd) {
  if (const int error = Enter(FileCall::kFsync)) return -error;
  return inner_.Fsync(fd);
}

int FaultyFileSystem::Close(int fd) {
  const int error = Enter(FileCall::kClose);
  const int closed = inner_.Close(fd);
  return error != 0 ? -error : closed;
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int error = Enter(FileCall::kRename)) return -error;
  return inner_.Rename(from, to);
}

int FaultyFileSystem::Unlink(const std::string& path) {
  if (const int error = Enter(FileCall::kUnlink)) return -error;
  return inner_.Unlink(path);
}

int FaultyFileSystem::Link(const std::string& from, const std::string& to) {
  if (const int error = Enter(FileCall::kLink)) return -error;
  return inner_.Link(from, to);
}

int FaultyFileSystem::LinkOpenFile(int fd, const std::string& to) {
  if (const int error = Enter(FileCall::kLinkOpenFile)) return -error;
  return inner_.LinkOpenFile(fd, to);
}

int FaultyFileSystem::Readlink(const std::string& path, std::string& target) {
  if (const int error = Enter(FileCall::kReadlink)) return -error;
  return inner_.Readlink(path, target);
}

int FaultyFileSystem::Lstat(const std::string& path, struct stat* info) {
  if (const int error = Enter(FileCall::kLstat)) return -error;
  return inner_.Lstat(path, info);
}

int FaultyFileSystem::Stamp(const std::string& path, PathStamp& stamp) {
  if (const int error = Enter(FileCall::kLstat)) return -error;
  return inner_.Stamp(path, stamp);
}

int FaultyFileSystem::ListDirectory(std::vector<std::string>& names) {
  if (const int error = Enter(FileCall::kListDirectory)) return -error;
  return inner_.ListDirectory(names);
}

int FaultyFileSystem::Lock(int fd) {
  if (const int error = Enter(FileCall::kLock)) return -error;
  return inner_.Lock(fd);
}

}  // namespace quav
