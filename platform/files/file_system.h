#pragma once
// Every system call the program makes on files goes through this table, so a
// test can swap in one that fails the k-th call (tests/support/faulty_file_system.h).
// Calls return what POSIX returns, with -errno in place of -1 and errno, so no
// caller ever looks at errno.

#include "platform/files/file_status.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quav {

// Which file a name reached: its device and its number on that device.
struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What tells one version of a file from the next without reading it: which
// file a name reaches, its size, and when it was last written.
struct PathStamp {
  FileIdentity identity;
  bool regular = false;  // a plain file (not a directory, a link or a device)
  long long size = 0;
  long long modifiedSeconds = 0;      // since 1970, UTC
  long long modifiedNanoseconds = 0;  // within that second, where the system keeps them
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;  // fd or -errno
  virtual long Read(int fd, void* buffer, std::size_t size) = 0;          // bytes or -errno
  virtual long Write(int fd, const void* buffer, std::size_t size) = 0;   // bytes or -errno
  virtual long long Seek(int fd, long long offset, int whence) = 0;       // offset or -errno
  virtual int Fstat(int fd, struct stat* info) = 0;
  // The identity of the file open on `fd`, whose Fstat answer is `info`:
  // st_dev and st_ino, unless the system's st_ino is too narrow to tell files
  // apart (Windows: 16 bits), where the table asks the system for more.
  virtual FileIdentity Identify(int /*fd*/, const struct stat& info) {
    return {static_cast<unsigned long long>(info.st_dev),
            static_cast<unsigned long long>(info.st_ino)};
  }
  virtual int Ftruncate(int fd, long long length) = 0;
  virtual int Fchmod(int fd, mode_t mode) = 0;
  virtual int Fsync(int fd) = 0;
  // Asks the system to start writing bytes [offset, offset + length) of the
  // file to its disk now, without waiting, so that a later Fsync has less
  // left to wait for. Only a hint: it makes nothing durable and has no
  // failure to report, and a table that models no disk does nothing.
  virtual void StartWriteback(int /*fd*/, long long /*offset*/, long long /*length*/) {}
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;
  // A second name for a file; fails with -EEXIST rather than replace one.
  virtual int Link(const std::string& from, const std::string& to) = 0;
  // A name for an open file that has none (made with O_TMPFILE); fails with
  // -EEXIST rather than replace a file. Where the system cannot name an open
  // file it fails with -ENOSYS.
  virtual int LinkOpenFile(int fd, const std::string& to) = 0;
  // What a symbolic link holds, in `target`.
  virtual int Readlink(const std::string& path, std::string& target) = 0;
  virtual int Lstat(const std::string& path, struct stat* info) = 0;
  // The stamp of what `path` names, as Lstat finds it (a link is not
  // followed where Lstat follows none). By default from Lstat; a system whose
  // Lstat lacks the file's identity or the time of its last write (Windows)
  // asks for them instead.
  virtual int Stamp(const std::string& path, PathStamp& stamp) {
    struct stat info {};
    const int stated = Lstat(path, &info);
    if (stated != 0) return stated;
    stamp.identity = {static_cast<unsigned long long>(info.st_dev),
                      static_cast<unsigned long long>(info.st_ino)};
    stamp.regular = S_ISREG(info.st_mode);
    stamp.size = static_cast<long long>(info.st_size);
    stamp.modifiedSeconds = static_cast<long long>(info.st_mtime);
    stamp.modifiedNanoseconds = ModifiedNanoseconds(info);
    return 0;
  }
  // Names in `directory` ("." for the current one), without "." and "..".
  virtual int ListDirectory(const std::string& directory, std::vector<std::string>& names) = 0;
  // A new, empty directory; fails with -EEXIST when the name is taken.
  virtual int MakeDirectory(const std::string& path, mode_t mode) = 0;
  // Advisory lock on an open descriptor (flock semantics); blocks.
  virtual int Lock(int fd) = 0;
  // The same without waiting: -EWOULDBLOCK while another holds it, for a
  // caller that bounds its own wait. A table that models no other holder
  // never has one to wait for, so by default trying is locking.
  virtual int TryLock(int fd) { return Lock(fd); }
};

// The table of the real system calls, EINTR retried.
FileSystem& SystemFiles();

}  // namespace quav
