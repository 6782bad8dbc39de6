/*
 * Hands each file operation to the table given at construction, arguments and result unchanged,
 * including the four for which FileSystem has a default body. A derived table's override is met
 * only by calls made on the wrapper: what the inner table calls on itself stays inside that table.
 */
#pragma once
// A FileSystem that passes every call to another one; a table that changes
// one call (a test's fault, the web editor's bounded lock wait) derives from
// it and overrides that call.

#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace quav {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  int Open(const std::string& path, int flags, mode_t mode) override {
    return inner_.Open(path, flags, mode);
  }
  long Read(int fd, void* buffer, std::size_t size) override {
    return inner_.Read(fd, buffer, size);
  }
  long Write(int fd, const void* buffer, std::size_t size) override {
    return inner_.Write(fd, buffer, size);
  }
  long long Seek(int fd, long long offset, int whence) override {
    return inner_.Seek(fd, offset, whence);
  }
  int Fstat(int fd, struct stat* info) override { return inner_.Fstat(fd, info); }
  FileIdentity Identify(int fd, const struct stat& info) override {
    return inner_.Identify(fd, info);
  }
  int Ftruncate(int fd, long long length) override { return inner_.Ftruncate(fd, length); }
  int Fchmod(int fd, mode_t mode) override { return inner_.Fchmod(fd, mode); }
  int Fsync(int fd) override { return inner_.Fsync(fd); }
  // The inherited body does nothing, so without this override the hint would be lost with no error
  // to show it.
  void StartWriteback(int fd, long long offset, long long length) override {
    inner_.StartWriteback(fd, offset, length);
  }
  int Close(int fd) override { return inner_.Close(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int Unlink(const std::string& path) override { return inner_.Unlink(path); }
  int Link(const std::string& from, const std::string& to) override {
    return inner_.Link(from, to);
  }
  int LinkOpenFile(int fd, const std::string& to) override { return inner_.LinkOpenFile(fd, to); }
  int Readlink(const std::string& path, std::string& target) override {
    return inner_.Readlink(path, target);
  }
  int Lstat(const std::string& path, struct stat* info) override {
    return inner_.Lstat(path, info);
  }
  // Overriding Lstat alone does not change Stamp: the call goes to the inner table, whose default
  // Stamp uses its own Lstat.
  int Stamp(const std::string& path, PathStamp& stamp) override {
    return inner_.Stamp(path, stamp);
  }
  int ListDirectory(const std::string& directory, std::vector<std::string>& names) override {
    return inner_.ListDirectory(directory, names);
  }
  int MakeDirectory(const std::string& path, mode_t mode) override {
    return inner_.MakeDirectory(path, mode);
  }
  int Lock(int fd) override { return inner_.Lock(fd); }
  // The inherited default would call Lock, which may wait; forwarding keeps the inner table's
  // -EWOULDBLOCK answer.
  int TryLock(int fd) override { return inner_.TryLock(fd); }

 protected:
  // Not owned, so it must outlive this object; protected so that an override can still make the
  // underlying call.
  FileSystem& inner_;
};

}  // namespace quav
