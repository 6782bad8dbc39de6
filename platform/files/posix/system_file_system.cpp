// The real file system calls behind FileSystem: EINTR retried, -errno returned.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/files/file_system.h"
#include "quav_platform_config.h"

namespace quav {
namespace {

template <typename Call>
auto Retried(Call call) -> decltype(call()) {
  for (;;) {
    const auto result = call();
    if (result >= 0) return result;
    if (errno != EINTR) return -errno;
  }
}

class SystemFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, int flags, mode_t mode) override {
    return Retried([&] { return ::open(path.c_str(), flags, mode); });
  }
  long Read(int fd, void* buffer, std::size_t size) override {
    return Retried([&] { return ::read(fd, buffer, size); });
  }
  long Write(int fd, const void* buffer, std::size_t size) override {
    return Retried([&] { return ::write(fd, buffer, size); });
  }
  long long Seek(int fd, long long offset, int whence) override {
    return Retried([&] { return static_cast<long long>(::lseek(fd, offset, whence)); });
  }
  int Fstat(int fd, struct stat* info) override {
    return Retried([&] { return ::fstat(fd, info); });
  }
  int Ftruncate(int fd, long long length) override {
    return Retried([&] { return ::ftruncate(fd, length); });
  }
  int Fchmod(int fd, mode_t mode) override {
    return Retried([&] { return ::fchmod(fd, mode); });
  }
  int Fsync(int fd) override {
#if QUAV_HAVE_F_FULLFSYNC
    // Where it exists (macOS), fsync only hands the data to the drive, whose
    // cache a power cut still empties; F_FULLFSYNC has the drive write it
    // out. A file system that cannot do it says so, and fsync is the best left.
    const int full = Retried([&] { return ::fcntl(fd, F_FULLFSYNC); });
    if (full >= 0) return 0;
    if (full != -ENOTSUP && full != -EINVAL) return full;
#endif
    return Retried([&] { return ::fsync(fd); });
  }
  void StartWriteback(int fd, long long offset, long long length) override {
#if QUAV_HAVE_SYNC_FILE_RANGE
    // Any failure (a file system without it, a pipe) leaves the work to Fsync.
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)length;
#endif
  }
  int Close(int fd) override {
    // Not retried: on Linux the descriptor is gone even when close reports
    // EINTR, and a second close could hit a descriptor opened meanwhile.
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return -errno;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Retried([&] { return ::rename(from.c_str(), to.c_str()); });
  }
  int Unlink(const std::string& path) override {
    return Retried([&] { return ::unlink(path.c_str()); });
  }
  int Link(const std::string& from, const std::string& to) override {
    return Retried([&] { return ::link(from.c_str(), to.c_str()); });
  }
  int LinkOpenFile(int fd, const std::string& to) override {
#ifdef AT_EMPTY_PATH
    const int linked =
        Retried([&] { return ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH); });
    // Linux lets only a process with CAP_DAC_READ_SEARCH link by descriptor
    // (ENOENT otherwise); the descriptor's entry under /proc reaches the same
    // file for anyone who holds it open.
    if (linked != -ENOENT && linked != -EPERM) return linked;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return Retried(
        [&] { return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW); });
#else
    (void)fd;
    (void)to;
    return -ENOSYS;
#endif
  }
  int Readlink(const std::string& path, std::string& target) override {
    std::string buffer(256, '\0');
    for (;;) {
      const long length = Retried([&] {
        return static_cast<long>(::readlink(path.c_str(), buffer.data(), buffer.size()));
      });
      if (length < 0) return static_cast<int>(length);
      if (static_cast<std::size_t>(length) < buffer.size()) {
        target.assign(buffer.data(), static_cast<std::size_t>(length));
        return 0;
      }
      buffer.resize(buffer.size() * 2);  // it may have been cut: ask again with room
    }
  }
  int Lstat(const std::string& path, struct stat* info) override {
    return Retried([&] { return ::lstat(path.c_str(), info); });
  }
  int ListDirectory(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) return -errno;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(directory);
      if (entry == nullptr) break;
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    const int error = errno;
    ::closedir(directory);
    return error == 0 ? 0 : -error;
  }
  int MakeDirectory(const std::string& path, mode_t mode) override {
    return Retried([&] { return ::mkdir(path.c_str(), mode); });
  }
  int Lock(int fd) override {
    return Retried([&] { return ::flock(fd, LOCK_EX); });
  }
  int TryLock(int fd) override {
    return Retried([&] { return ::flock(fd, LOCK_EX | LOCK_NB); });
  }
};

}  // namespace

FileSystem& SystemFiles() {
  static SystemFileSystem files;
  return files;
}

}  // namespace quav
