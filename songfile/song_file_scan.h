#pragma once
// A song file reduced to what comparing two versions of it needs, read once:
// for each whole record a key over every byte but its Number (the last two
// bytes) and the Number itself, and the bytes of a partial record at the
// end. Two records with equal keys hold the same song, wherever it stands;
// the file's check, over all of that and the length, tells whether a file
// is byte for byte the one a history entry names.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "songfile/song_record.h"

namespace quav {

// What a file was: whether it existed, its length, and its check.
struct FileState {
  bool exists = false;
  long long length = 0;
  std::uint64_t check = 0;
  std::uint64_t chain = 0;  // over the whole records alone, which the check is made from
  friend bool operator==(const FileState&, const FileState&) = default;
};

// Which file a path reached and when it was last written: a file with the
// same identity as when a history entry was made is taken to be the file
// that entry names, so that an append need not read it all again.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  bool Known() const { return inode != 0; }
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(FileSystem& files, const std::string& path);

struct FileScan {
  bool exists = false;
  std::vector<std::uint64_t> keys;  // one a whole record
  std::vector<std::uint16_t> numbers;
  std::vector<std::uint8_t> tail;  // a partial record at the end

  long long Length() const;
  FileState State() const;
  // The state of the file made of the first `records` whole records alone.
  FileState StateOfFirst(std::size_t records) const;
  void Add(std::span<const std::uint8_t, kSongRecordSize> record);
  // `known` is this file but for a partial record at its end, which every
  // reader of the songs ignores (an append cut short by a power failure).
  bool IsButPartialTail(const FileState& known) const;

 private:
  // The chain of the whole records, kept once taken: a change asks for the
  // state of the same scan several times, and records are only ever added.
  std::uint64_t WholeChain() const;
  mutable std::size_t chainedRecords_ = SIZE_MAX;
  mutable std::uint64_t chain_ = 0;
};

// The scans of the file a change replaces and of the file it puts in its
// place, made by the change itself as it read the one and wrote the other,
// so that the history need not read both files again.
struct ScansOfChange {
  FileScan before;
  FileScan after;
};

// The state of a file of `before` with `record` appended after its whole
// records (over a partial record at its end, as an append writes).
FileState StateAfterAppend(const FileState& before,
                           std::span<const std::uint8_t, kSongRecordSize> record);

// The key Add files a record under.
std::uint64_t RecordKey(std::span<const std::uint8_t, kSongRecordSize> record);

// Bytes of a file read through the file system seam at any offset, a buffer
// at a time. A failure raises the run-time error stop at `location`.
class FileBytes {
 public:
  FileBytes(FileSystem& files, std::string location);
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // False when there is no file at `path`.
  bool Open(const std::string& path, bool forWriting = false);
  long long Size() const { return size_; }
  int Descriptor() const { return fd_; }
  // Exactly `out.size()` bytes from `offset`; false past the end.
  bool ReadAt(long long offset, std::span<std::uint8_t> out);
  // The bytes from `offset` on that the buffer holds, filling it from there
  // when it holds none, at most `most`: valid until the next call. Empty
  // past the end.
  std::span<const std::uint8_t> Held(long long offset, std::size_t most);
  void Close();

 private:
  void Fill(long long at);

  FileSystem& files_;
  std::string location_;
  int fd_ = -1;
  long long size_ = 0;
  std::vector<std::uint8_t> buffer_;
  long long bufferStart_ = 0;
};

// The scan of `length` bytes of song file from `offset` of `bytes`.
FileScan ScanBytes(FileBytes& bytes, long long offset, long long length);
// The scan of the file at `path`; exists false when there is none.
FileScan ScanSongFileAt(FileSystem& files, const std::string& path, const std::string& location);

}  // namespace quav
