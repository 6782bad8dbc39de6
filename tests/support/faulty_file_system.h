#pragma once
// A FileSystem for tests: forwards every call to another one, counts the calls
// of each kind, and can make the k-th call of a kind fail with a chosen errno,
// so a test can run an operation once to count its calls and then fail each
// of them in turn.

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace quav {

enum class FileCall {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kFstat,
  kFtruncate,
  kFchmod,
  kFsync,
  kClose,
  kRename,
  kUnlink,
  kLink,
  kLinkOpenFile,
  kReadlink,
  kLstat,
  kListDirectory,
  kMakeDirectory,
  kLock,
  kAny,  // every call, whatever its kind
};
inline constexpr std::size_t kFileCallKinds = static_cast<std::size_t>(FileCall::kAny) + 1;

const char* FileCallName(FileCall kind);

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  // The `k`-th call (from 1, counted since construction or ResetCounts) of
  // `kind` fails with `error`; with `persistent`, every later one fails too.
  // A failed Close still closes the descriptor, as Linux does; other failed
  // calls do nothing.
  void FailCall(FileCall kind, long k, int error, bool persistent = false);
  // The `k`-th write writes at most `bytes` bytes and reports that count;
  // the write after it then fails with `error` (0: it goes through).
  void ShortenWrite(long k, std::size_t bytes, int error);
  // No more faults; counts stay.
  void ClearFaults();
  void ResetCounts();

  long Calls(FileCall kind) const { return counts_[static_cast<std::size_t>(kind)]; }
  // The kind of every call since construction or ResetCounts, in order.
  const std::vector<FileCall>& Trace() const { return trace_; }
  // Beside each call of Trace(), the path it was about: the one named, the
  // destination of a rename or link, or the one a descriptor was opened
  // with, or the directory listed.
  const std::vector<std::string>& Paths() const { return paths_; }
  // True once an armed fault has been injected.
  bool Injected() const { return injected_; }

  int Open(const std::string& path, int flags, mode_t mode) override;
  long Read(int fd, void* buffer, std::size_t size) override;
  long Write(int fd, const void* buffer, std::size_t size) override;
  long long Seek(int fd, long long offset, int whence) override;
  int Fstat(int fd, struct stat* info) override;
  // Not a call of its own on any system, so never failed or counted.
  FileIdentity Identify(int fd, const struct stat& info) override {
    return inner_.Identify(fd, info);
  }
  int Ftruncate(int fd, long long length) override;
  int Fchmod(int fd, mode_t mode) override;
  int Fsync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int Link(const std::string& from, const std::string& to) override;
  int LinkOpenFile(int fd, const std::string& to) override;
  int Readlink(const std::string& path, std::string& target) override;
  int Lstat(const std::string& path, struct stat* info) override;
  // Counted and failed as the Lstat it is on POSIX.
  int Stamp(const std::string& path, PathStamp& stamp) override;
  int ListDirectory(const std::string& directory, std::vector<std::string>& names) override;
  int MakeDirectory(const std::string& path, mode_t mode) override;
  int Lock(int fd) override;

 private:
  // Counts a call of `kind`; the errno it must fail with, or 0.
  int Enter(FileCall kind, const std::string& path);
  int EnterOn(FileCall kind, int fd);

  struct Fault {
    FileCall kind = FileCall::kAny;
    long k = 0;  // 0: none armed
    int error = 0;
    bool persistent = false;
  };

  FileSystem& inner_;
  std::array<long, kFileCallKinds> counts_{};
  std::vector<FileCall> trace_;
  std::vector<std::string> paths_;
  std::map<int, std::string> opened_;  // each open descriptor's path
  Fault fault_;
  long shortWrite_ = 0;  // 0: none armed
  std::size_t shortBytes_ = 0;
  int errorAfterShort_ = 0;
  bool failNextWrite_ = false;
  bool injected_ = false;
};

}  // namespace quav
