#pragma once
// A FileSystem for power-cut tests: forwards every call to the real files of
// the current directory and keeps, beside them, what a disk would hold if the
// power went now. For each file that is the content at its last fsync plus the
// writes and truncations made since; for the directory, the entries at its
// last fsync plus the creates, links, renames and unlinks made since.
//
// A test picks the k-th call as the crash point: that call throws PowerCut in
// place of running, and every later call (the destructors on the way out)
// does nothing. Close is not counted: it changes nothing on a disk, and
// destructors call it, where nothing may be thrown. The test then asks for the disk the power cut
// could leave, from a seed: each unsynced write lost, applied, or torn at 512-byte sectors, each
// unsynced truncation done or not, and each unsynced directory change done or not (a rename not
// done leaves both names as they were).
//
// The file system it stands for keeps no unwritten bytes behind a file's end:
// a torn write that extends a file extends it by the sectors that reached the
// disk in order (as ext4's ordered data and xfs do), while sectors inside the
// old length land each on its own. Directory changes are taken one by one,
// in no order, which is stricter than a journal that commits them in order.
// Permissions are not kept; fsync is not passed on, as nothing here relies
// on the real disk.
//
// A file opened with O_TMPFILE in the current directory is kept as a file no
// name leads to: a power cut loses it unless LinkOpenFile gave it a name and
// that name reached the disk (a directory sync, or the draw).
//
// Under the Windows rules it also refuses what Windows refuses, so the code
// above the file layer is tried against them on any system: there are no
// files without a name (O_TMPFILE refused, LinkOpenFile ENOSYS); a rename
// over a file that is open fails with the sharing error, EBUSY, as the
// Windows layer reports it once its wait is over (a rename that cannot use
// POSIX semantics, as on FAT, is refused even by the caller's own handles); a
// removed file that is still open keeps its name until its last close, and
// meanwhile every call naming it fails with EACCES (Windows's "delete
// pending"); and another program (the game) can hold a file open without
// sharing its removal, so renaming over it or removing it fails with EBUSY.
//
// The current directory is kept with the folders in it (the history's
// SONGS.HIS): each folder's entries reach the disk by that folder's own sync,
// and a folder whose own entry has not reached the disk is lost with all it
// names. Names are relative paths below the current directory; an absolute
// path or one through ".." is a mistake in the test and throws
// std::logic_error, as does a rename from one folder to another (the
// programs never make one).
//
// A table told to refuse hard links answers every Link with that error, as
// FAT does (EPERM) or a link to another file system (EXDEV).

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/file_system.h"

namespace quav::test {

// Thrown at the crash point. It derives from nothing the programs catch, so
// no run-time error stop or handler of std::exception can take it for theirs.
struct PowerCut {};

// Whose rules the directory keeps beside the real calls' own.
enum class FileRules { kPosix, kWindows };

// The directory after a power cut: each file's path and its bytes; paths of
// one file (hard links) share a group number; and the folders there.
struct DiskAfterPowerCut {
  std::map<std::string, int> names;  // path -> file
  std::map<int, std::string> files;  // file -> bytes
  std::set<std::string> folders;     // paths
  bool operator==(const DiskAfterPowerCut&) const = default;
};

class CrashFileSystem final : public FileSystem {
 public:
  // What the current directory holds now counts as on the disk; it must hold
  // regular files and folders only.
  explicit CrashFileSystem(FileSystem& inner, FileRules rules = FileRules::kPosix);
  ~CrashFileSystem() override;  // closes what the crashed run left open
  CrashFileSystem(const CrashFileSystem&) = delete;
  CrashFileSystem& operator=(const CrashFileSystem&) = delete;

  // Under the Windows rules: another program holds the file `name` leads to
  // now open, sharing reads and writes but not its removal, for as long as
  // this lives.
  void HoldAsAnotherProgram(const std::string& name);

  // Every Link from now on fails with -`error` (0: links are made again).
  void RefuseHardLinks(int error) { linkRefusal_ = error; }

  // The `k`-th call from 1 (closes not counted) throws PowerCut; 0: none does.
  void CrashAt(long k) { crashAt_ = k; }
  long Calls() const { return calls_; }
  bool Crashed() const { return crashed_; }
  // Changes made and not yet synced, of files and of the directory.
  std::size_t UnsyncedFileChanges() const;
  std::size_t UnsyncedEntryChanges() const { return unsyncedEntries_.size(); }

  // A disk the power cut at this moment could leave, its choices drawn from
  // `seed`.
  DiskAfterPowerCut PowerCutDisk(std::uint64_t seed) const;
  // Replaces what the current directory holds by `disk`, for the next run.
  static void Restore(const DiskAfterPowerCut& disk);

  int Open(const std::string& path, int flags, mode_t mode) override;
  long Read(int fd, void* buffer, std::size_t size) override;
  long Write(int fd, const void* buffer, std::size_t size) override;
  long long Seek(int fd, long long offset, int whence) override;
  int Fstat(int fd, struct stat* info) override;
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
  int ListDirectory(const std::string& directory, std::vector<std::string>& names) override;
  int MakeDirectory(const std::string& path, mode_t mode) override;
  int Lock(int fd) override;

 private:
  struct FileChange {
    bool truncation = false;
    long long offset = 0;  // the write's, or the truncated length
    std::string bytes;
  };
  struct File {
    std::string synced;
    std::vector<FileChange> unsynced;
  };
  enum class EntryKind { kCreate, kLink, kRename, kUnlink };
  struct EntryChange {
    EntryKind kind;
    int folder = 0;    // the kept folder the entry is in
    std::string name;  // the new name in it; for a rename the one it gets
    std::string from;  // a rename's old name
    int file = 0;
  };
  using Entries = std::map<std::string, int>;  // name in a folder -> kept file or folder
  using LiveKey = std::pair<dev_t, ino_t>;

  // Counts a call; throws at the crash point. False once crashed: the call
  // must do nothing.
  bool Enter();
  // The kept file or folder a path leads to now, or 0 (the current
  // directory is kRoot, which is 0 too: only a folder is asked for as such).
  int FileNamed(const std::string& name) const;
  // The kept folder `path` is in, and its last part.
  std::pair<int, std::string> PlaceOf(const std::string& path) const;
  // The entries `folder` and the folders in it hold on a disk with `names`
  // per folder, under `prefix`, into `disk`.
  void AddToDisk(const std::map<int, Entries>& names, int folder, const std::string& prefix,
                 DiskAfterPowerCut& disk) const;
  int FileOfDescriptor(int fd) const;
  bool Windows() const { return rules_ == FileRules::kWindows; }
  bool IsOpen(int file) const;
  // Under the Windows rules: the refusal of a call that names `name`, or 0.
  int DeletePending(const std::string& name) const;
  // The removals waiting for `file`'s last close, done now.
  void FinishRemovals(int file);

  FileSystem& inner_;
  FileRules rules_;
  std::vector<int> heldByAnotherProgram_;        // kept files
  std::map<std::string, int> removedWhileOpen_;  // name -> kept file
  long calls_ = 0;
  long crashAt_ = 0;
  bool crashed_ = false;
  int linkRefusal_ = 0;
  static constexpr int kRoot = 0;
  int nextFile_ = 1;
  std::map<int, File> files_;
  std::set<int> folders_;                 // kept folders, kRoot among them
  std::map<LiveKey, int> live_;           // the real inode -> the kept file or folder
  std::map<int, int> openFiles_;          // descriptor -> kept file
  std::map<int, int> openDirectories_;    // descriptor -> kept folder
  std::map<int, Entries> syncedEntries_;  // kept folder -> its entries on the disk
  std::vector<EntryChange> unsyncedEntries_;
};

}  // namespace quav::test
