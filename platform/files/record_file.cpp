#include "platform/files/record_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/directory_search.h"
#include "platform/files/open_flags.h"
#include "platform/files/write_all.h"

namespace quav {
namespace {

// The write buffer holds this much, in whole records.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
// Reads start at the first size and double up to the second: the header alone
// costs one small read, and a pass over 30,000 song records is about
// 25 reads into a buffer that stays in the processor's cache.
constexpr std::size_t kFirstFillBytes = std::size_t{64} << 10;
constexpr std::size_t kReadBufferBytes = std::size_t{512} << 10;
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask

}  // namespace

RecordFile::RecordFile(FileSystem& files, std::size_t recordSize, std::string location)
    : files_(files), recordSize_(recordSize), location_(std::move(location)) {
  if (recordSize_ == 0) throw std::invalid_argument("RecordFile: record size 0");
}

RecordFile::~RecordFile() {
  // Only reached open on the error path; buffered records are dropped rather
  // than written after a failure, so the file holds what was already flushed.
  if (fd_ >= 0) files_.Close(fd_);
}

std::int64_t RecordFile::Capacity() const {
  return static_cast<std::int64_t>(std::max<std::size_t>(1, kBufferBytes / recordSize_));
}

std::int64_t RecordFile::ReadCapacity() const {
  return static_cast<std::int64_t>(std::max<std::size_t>(1, nextFillBytes_ / recordSize_));
}

std::int64_t RecordFile::Buffered() const {
  return static_cast<std::int64_t>(writeBuffer_.size() / recordSize_);
}

void RecordFile::OpenPath(const std::string& path) { OpenAs(path, O_RDWR); }

void RecordFile::OpenPathForReading(const std::string& path) { OpenAs(path, O_RDONLY); }

void RecordFile::CreateFresh(std::string_view name) {
  RemoveStale(name);
  OpenAs(std::string(name), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

void RecordFile::CreateFreshPath(const std::string& path) {
  RemoveStalePath(path);
  OpenAs(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW);
}

// Any stale entry goes, so O_EXCL (or a link) cannot meet a link planted at
// the name; removing a link leaves its target alone.
void RecordFile::RemoveStale(std::string_view name) {
  const auto matches = MatchingEntryNames(files_, name);
  const std::vector<std::string> stale =
      matches ? *matches : std::vector<std::string>{std::string(name)};
  for (const std::string& entry : stale) RemoveStalePath(entry);
}

void RecordFile::RemoveStalePath(const std::string& path) {
  const int removed = files_.Unlink(path);
  if (removed < 0 && removed != -ENOENT) RaiseForErrno(-removed, location_);
}

bool RecordFile::CreateUnnamed(const std::string& directory) {
#ifdef O_TMPFILE
  if (fd_ >= 0) Close();
  const int fd = files_.Open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
  // Answers of a kernel or a file system without unnamed files: O_TMPFILE
  // carries O_DIRECTORY, which an older kernel takes alone.
  if (fd == -EOPNOTSUPP || fd == -EISDIR || fd == -EINVAL) return false;
  if (fd < 0) RaiseForErrno(-fd, location_);
  AdoptOpened(fd, std::string());
  return true;
#else
  (void)directory;
  return false;
#endif
}

void RecordFile::NameFresh(std::string_view name) {
  RemoveStale(name);
  LinkAs(std::string(name));
}

void RecordFile::NameFreshPath(const std::string& path) {
  RemoveStalePath(path);
  LinkAs(path);
}

void RecordFile::LinkAs(const std::string& path) {
  Flush();
  const int linked = files_.LinkOpenFile(fd_, path);
  if (linked < 0) RaiseForErrno(-linked, location_);
  nameOnDisk_ = path;
}

void RecordFile::OpenAs(const std::string& path, int flags) {
  if (fd_ >= 0) Close();
  const int fd = files_.Open(path, flags | O_CLOEXEC, kNewFileMode);
  if (fd < 0) RaiseForErrno(-fd, location_);
  AdoptOpened(fd, path);
}

void RecordFile::AdoptOpened(int fd, const std::string& path) {
  struct stat info {};
  const int stated = files_.Fstat(fd, &info);
  if (stated < 0) {
    files_.Close(fd);
    RaiseForErrno(-stated, location_);
  }
  Adopt(fd, path, static_cast<long long>(info.st_size));
  identity_ = files_.Identify(fd, info);
  mode_ = static_cast<unsigned>(info.st_mode) & 07777u;
}

void RecordFile::SetModeIfPossible(unsigned mode) {
  if (fd_ >= 0 && files_.Fchmod(fd_, static_cast<mode_t>(mode)) == 0) mode_ = mode;
}

void RecordFile::Adopt(int fd, const std::string& path, long long sizeBytes) {
  fd_ = fd;
  identity_ = {};
  mode_ = 0;
  nameOnDisk_ = path;
  position_ = 0;
  sizeBytes_ = sizeBytes;
  fileOffset_ = 0;
  readStart_ = 0;
  readCount_ = 0;
  nextFillBytes_ = kFirstFillBytes;
  writeBuffer_.clear();
  writeStart_ = 0;
}

std::int64_t RecordFile::Size() {
  const std::int64_t onDisk = sizeBytes_ / static_cast<long long>(recordSize_);
  if (writeBuffer_.empty()) return onDisk;
  return std::max(onDisk, writeStart_ + Buffered());
}

void RecordFile::Seek(std::int64_t record) {
  if (!writeBuffer_.empty() && record != writeStart_ + Buffered()) Flush();
  position_ = record;
}

void RecordFile::Read(std::span<std::uint8_t> record) {
  if (record.size() != recordSize_) throw std::invalid_argument("RecordFile::Read: size");
  const std::span<const std::uint8_t> bytes = ReadInPlace(1);
  std::copy(bytes.begin(), bytes.end(), record.begin());
}

std::span<const std::uint8_t> RecordFile::ReadInPlace(std::int64_t most) {
  if (position_ < readStart_ || position_ >= readStart_ + readCount_) Fill();
  const std::int64_t count = std::clamp<std::int64_t>(most, 1, readStart_ + readCount_ - position_);
  const auto from = static_cast<std::size_t>(position_ - readStart_) * recordSize_;
  position_ += count;
  return std::span<const std::uint8_t>(readBuffer_)
      .subspan(from, static_cast<std::size_t>(count) * recordSize_);
}

// Loads the records from the position on. A read that fails outright is
// reported like one past the end, DOS having one code for both; its errno
// goes with it.
void RecordFile::Fill() {
  Flush();
  readCount_ = 0;
  if (position_ < 0 || position_ >= Size()) RaiseRunTimeError(kReadPastEnd, location_);
  const std::int64_t wanted = std::min(ReadCapacity(), Size() - position_);
  const std::size_t bytes = static_cast<std::size_t>(wanted) * recordSize_;
  nextFillBytes_ = std::min(nextFillBytes_ * 2, kReadBufferBytes);
  // Only as large as this file needs: a small file costs no large buffer.
  if (readBuffer_.size() < bytes) readBuffer_.resize(bytes);
  if (const int moved = MoveTo(position_ * static_cast<long long>(recordSize_)); moved < 0) {
    RaiseRunTimeError(kReadPastEnd, location_, -moved);
  }
  std::size_t done = 0;
  while (done < bytes) {
    const long got = files_.Read(fd_, readBuffer_.data() + done, bytes - done);
    if (got < 0) {
      fileOffset_ = -1;
      RaiseRunTimeError(kReadPastEnd, location_, static_cast<int>(-got));
    }
    if (got == 0) break;  // the file shrank under us
    done += static_cast<std::size_t>(got);
    fileOffset_ += got;
  }
  readStart_ = position_;
  readCount_ = static_cast<std::int64_t>(done / recordSize_);
  if (readCount_ == 0) RaiseRunTimeError(kReadPastEnd, location_);
}

void RecordFile::Write(std::span<const std::uint8_t> record) {
  if (record.size() != recordSize_) throw std::invalid_argument("RecordFile::Write: size");
  if (position_ < 0) RaiseRunTimeError(kWriteFault, location_);
  if (!writeBuffer_.empty() &&
      (position_ != writeStart_ + Buffered() || Buffered() >= Capacity())) {
    Flush();
  }
  if (writeBuffer_.empty()) {
    writeBuffer_.reserve(static_cast<std::size_t>(Capacity()) * recordSize_);
    writeStart_ = position_;
  }
  writeBuffer_.insert(writeBuffer_.end(), record.begin(), record.end());
  if (position_ >= readStart_ && position_ < readStart_ + readCount_) {
    const auto at = static_cast<std::size_t>(position_ - readStart_) * recordSize_;
    std::copy(record.begin(), record.end(), readBuffer_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  ++position_;
}

void RecordFile::WriteTail(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= recordSize_) throw std::invalid_argument("RecordFile::WriteTail: size");
  if (bytes.empty()) return;
  if (!writeBuffer_.empty() && position_ != writeStart_ + Buffered()) Flush();
  if (writeBuffer_.empty()) writeStart_ = position_;
  writeBuffer_.insert(writeBuffer_.end(), bytes.begin(), bytes.end());
  Flush();
  readCount_ = 0;  // the read buffer knows nothing of a partial record
}

void RecordFile::Flush() {
  if (writeBuffer_.empty()) return;
  const long long lengthBefore = sizeBytes_;
  const long long start = writeStart_ * static_cast<long long>(recordSize_);
  if (const int moved = MoveTo(start); moved < 0) FailWrite(-moved, lengthBefore);
  const std::size_t done = writeBuffer_.size();
  const int written = WriteAll(files_, fd_, writeBuffer_.data(), done);
  if (written < 0) FailWrite(-written, lengthBefore);
  if (written == kWriteTookNothing) FailWrite(0, lengthBefore);  // no progress: a short write
  fileOffset_ += static_cast<long long>(done);
  sizeBytes_ = std::max(sizeBytes_, start + static_cast<long long>(done));
  writeBuffer_.clear();
  // A file that is to be synced: the disk can take each megabyte while the
  // next is made, rather than all of them at the Sync.
  if (!scratch_) files_.StartWriteback(fd_, start, static_cast<long long>(done));
}

// Cuts the file back so no partial record of the failed flush stays behind;
// whether that succeeds, the write fault is what the user is told.
void RecordFile::FailWrite(int error, long long lengthBefore) {
  writeBuffer_.clear();
  readCount_ = 0;
  fileOffset_ = -1;
  files_.Ftruncate(fd_, lengthBefore);
  sizeBytes_ = lengthBefore;
  RaiseForWriteErrno(error, location_);
}

int RecordFile::MoveTo(long long offset) {
  if (offset == fileOffset_) return 0;
  const long long moved = files_.Seek(fd_, offset, SEEK_SET);
  if (moved < 0) {
    fileOffset_ = -1;
    return static_cast<int>(moved);
  }
  fileOffset_ = moved;
  return 0;
}

void RecordFile::Sync() {
  Flush();
  const int synced = files_.Fsync(fd_);
  if (synced < 0) RaiseForWriteErrno(-synced, location_);
}

void RecordFile::Close() {
  if (fd_ < 0) return;
  Flush();
  const int closed = files_.Close(fd_);
  fd_ = -1;
  if (closed < 0) RaiseForErrno(-closed, location_);
}

}  // namespace quav
