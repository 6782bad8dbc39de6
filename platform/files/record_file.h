#pragma once
// A file of fixed-size records, read and written through a buffer so that a
// pass over a file of thousands of records costs a few dozen system calls.
// Every failure raises the run-time error stop with the DOS code and the
// location given at construction.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/file_system.h"

namespace quav {

class RecordFile {
 public:
  RecordFile(FileSystem& files, std::size_t recordSize, std::string location);
  ~RecordFile();  // closes without reporting, for the error path only
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the file at `path` exactly as given, for reading and writing.
  void OpenPath(const std::string& path);
  // Opens the file at `path` exactly as given, for reading only.
  void OpenPathForReading(const std::string& path);
  // Creates `name` anew without following a symbolic link: a stale entry of
  // that name (any case) is removed first, then the file is made with O_EXCL.
  void CreateFresh(std::string_view name);
  // CreateFresh for a path that may lie in another directory: an entry at
  // exactly that path goes first, then the file is made with O_EXCL.
  void CreateFreshPath(const std::string& path);
  // Creates a file with no name in `directory`, at record 0, which goes when
  // it is closed unless NameFresh gives it a name first. False, with nothing
  // open, where the system has no such file (no O_TMPFILE) or the file
  // system refuses one; any other failure is the run-time error stop.
  bool CreateUnnamed(const std::string& directory);
  // Gives a file made by CreateUnnamed the name `name`, its buffered records
  // written first: a stale entry of that name (any case) is removed, as
  // CreateFresh removes it, and the link never replaces a file.
  void NameFresh(std::string_view name);
  // NameFresh for a path that may lie in another directory.
  void NameFreshPath(const std::string& path);
  // Where later failures are reported: a file written ahead of the work it
  // becomes part of is reported at that work from then on.
  void SetLocation(std::string location) { location_ = std::move(location); }
  // For a scratch file, read back and removed: its writes are not handed to
  // the disk early (FileSystem::StartWriteback), as those of a file that is
  // to be synced are, since its bytes need never get there.
  void MarkScratch() { scratch_ = true; }

  // Whole records in the file; a partial record at the end does not count.
  std::int64_t Size();
  // Bytes in the file as opened and written since, a partial record included.
  long long SizeBytes() const { return sizeBytes_; }
  std::int64_t Position() const { return position_; }
  void Seek(std::int64_t record);
  // Reads the record at the position and advances; past the end: code 100.
  void Read(std::span<std::uint8_t> record);
  // Reads records in place: the whole records from the position on that the
  // read buffer holds (filling it first if it holds none there), at most
  // `most` and at least one, and advances past them. The bytes stay valid
  // until the next call on this file. Past the end: code 100.
  std::span<const std::uint8_t> ReadInPlace(std::int64_t most);
  // Writes the record at the position and advances. A write that cannot be
  // completed is code 101, and the file is first cut back to its length
  // before the failed write so no partial record stays behind.
  void Write(std::span<const std::uint8_t> record);
  // Writes fewer bytes than a record at the position, as the last thing
  // written: a partial record at the end, as a file given back byte for
  // byte from an earlier version may have. Nothing is written after it.
  void WriteTail(std::span<const std::uint8_t> bytes);
  // Writes buffered records and makes the file durable (fsync).
  void Sync();
  // Writes buffered records and closes.
  void Close();

  // The name as it stands on disk, once opened or created.
  const std::string& NameOnDisk() const { return nameOnDisk_; }

  // Which file an opened name reached, so a caller can tell whether the file
  // was replaced between two openings (a delete renames a new file in).
  struct Identity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  const Identity& OpenedIdentity() const { return identity_; }
  // The permission bits of the file as opened.
  unsigned OpenedMode() const { return mode_; }
  // Gives the file these permission bits, as far as the file system allows:
  // one that cannot (a FAT stick) keeps its own, and the records still count.
  void SetModeIfPossible(unsigned mode);

 private:
  Identity identity_;
  unsigned mode_ = 0;
  void OpenAs(const std::string& path, int flags);
  void RemoveStale(std::string_view name);
  void RemoveStalePath(const std::string& path);
  void LinkAs(const std::string& path);
  void AdoptOpened(int fd, const std::string& path);  // measured with fstat
  void Adopt(int fd, const std::string& path, long long sizeBytes);
  void Fill();
  void Flush();
  [[noreturn]] void FailWrite(int error, long long lengthBefore);
  int MoveTo(long long offset);  // 0 or -errno
  std::int64_t Capacity() const;
  std::int64_t ReadCapacity() const;
  std::int64_t Buffered() const;

  FileSystem& files_;
  std::size_t recordSize_;
  std::string location_;
  std::string nameOnDisk_;
  int fd_ = -1;
  std::int64_t position_ = 0;  // in records
  long long sizeBytes_ = 0;    // on disk, a partial tail included
  long long fileOffset_ = -1;  // the descriptor's offset, -1 unknown
  // Read buffer: records [readStart_, readStart_ + readCount_) of the file,
  // kept current when a buffered write lands inside it.
  std::vector<std::uint8_t> readBuffer_;
  std::int64_t readStart_ = 0;
  std::int64_t readCount_ = 0;
  // Bytes the next fill may read: small at first, so a file opened for its
  // header costs little, doubling to kReadBufferBytes for a pass.
  std::size_t nextFillBytes_ = 0;
  // Write buffer: records starting at writeStart_, contiguous.
  std::vector<std::uint8_t> writeBuffer_;
  std::int64_t writeStart_ = 0;
  bool scratch_ = false;
};

}  // namespace quav
