/*
 * Boils a song file down to a key and a Number for each whole record plus any partial record at
 * its end, and derives from these a state by which two versions can be told apart. FileBytes hands
 * out the file's bytes a buffer at a time, ScanBytes cuts them into records for FileScan::Add, and
 * State folds these into a chain sealed with the tail and the length. A state can also be carried
 * on by one record without a scan. FileBytes must be opened before it is read.
 */
#include "songfile/song_file_scan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/file_status.h"
#include "platform/files/open_flags.h"
#include "songfile/song_file_contents.h"

namespace quav {
namespace {

constexpr std::size_t kBufferBytes = 1024 * kSongRecordSize;

// Low byte first, so the tags made from these bytes do not depend on the machine's own byte order:
// 0x0102 in two bytes gives 02 01.
void PutWord(std::vector<std::uint8_t>& out, std::uint64_t word, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

// The chain of no records at all. States stored in a history were built from it, so with another
// value they would match no file.
constexpr std::uint64_t kChainStart = 0x51a7e0f5c3b2d194ull;

// The chain after one more record: the check is made of it as records are
// added, so an append's check follows from the one before without reading
// the file again.
std::uint64_t ChainOn(std::uint64_t chain, std::uint64_t key, std::uint16_t number) {
  // The key leaves the Number out, so it goes in here beside it: renumbering a song changes the
  // chain though its key stays.
  return TagOfWords(chain, key, number);
}

std::uint64_t ChainOf(const FileScan& scan, std::size_t records) {
  std::uint64_t chain = kChainStart;
  for (std::size_t k = 0; k < records; ++k) chain = ChainOn(chain, scan.keys[k], scan.numbers[k]);
  return chain;
}

// The check: the chain of the whole records, the partial record and the length.
std::uint64_t CheckOf(std::uint64_t chain, std::span<const std::uint8_t> tail, long long length) {
  std::vector<std::uint8_t> bytes;
  PutWord(bytes, chain, 8);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  PutWord(bytes, static_cast<std::uint64_t>(length), 8);
  return TagOfBytes(bytes);
}

}  // namespace

std::uint64_t RecordKey(std::span<const std::uint8_t, kSongRecordSize> record) {
  return TagOfBytes(record.first(kNumberOffset));
}

long long FileScan::Length() const {
  return static_cast<long long>(keys.size() * kSongRecordSize + tail.size());
}

// Cached by record count. SIZE_MAX at the start makes even an empty scan take its chain once, as
// kChainStart; since the count alone is compared, a key or number changed in place would leave the
// old chain standing.
std::uint64_t FileScan::WholeChain() const {
  if (chainedRecords_ != keys.size()) {
    chain_ = ChainOf(*this, keys.size());
    chainedRecords_ = keys.size();
  }
  return chain_;
}

// A file that is not there gives the default state, unequal to that of an empty file, whose exists
// is true.
FileState FileScan::State() const {
  if (!exists) return {};
  const std::uint64_t chain = WholeChain();
  return {true, Length(), CheckOf(chain, tail, Length()), chain};
}

FileState FileScan::StateOfFirst(std::size_t records) const {
  const std::uint64_t chain = records == keys.size() ? WholeChain() : ChainOf(*this, records);
  const auto length = static_cast<long long>(records * kSongRecordSize);
  return {true, length, CheckOf(chain, {}, length), chain};
}

// before.chain covers whole records alone, so the partial one an append overwrites needs no
// undoing. With a record size of R, a length of 3R + 5 rounds down to 3R and becomes 4R.
FileState StateAfterAppend(const FileState& before,
                           std::span<const std::uint8_t, kSongRecordSize> record) {
  const std::uint64_t chain =
      ChainOn(before.chain, RecordKey(record), static_cast<std::uint16_t>(StoredNumber(record)));
  const long long whole = before.length - before.length % static_cast<long long>(kSongRecordSize);
  const long long length = whole + static_cast<long long>(kSongRecordSize);
  return {true, length, CheckOf(chain, {}, length), chain};
}

FileStamp StampOf(FileSystem& files, const std::string& path) {
  PathStamp stamp;
  if (files.Stamp(path, stamp) != 0 || !stamp.regular) return {};
  return {stamp.identity.device, stamp.identity.index, stamp.size, stamp.modifiedSeconds,
          stamp.modifiedNanoseconds};
}

bool FileScan::IsButPartialTail(const FileState& known) const {
  return exists && !tail.empty() && known.exists &&
         known.length == static_cast<long long>(keys.size() * kSongRecordSize) &&
         StateOfFirst(keys.size()) == known;
}

void FileScan::Add(std::span<const std::uint8_t, kSongRecordSize> record) {
  keys.push_back(RecordKey(record));
  numbers.push_back(static_cast<std::uint16_t>(StoredNumber(record)));
}

FileBytes::FileBytes(FileSystem& files, std::string location)
    : files_(files), location_(std::move(location)) {}

FileBytes::~FileBytes() {
  if (fd_ >= 0) files_.Close(fd_);
}

// Only a missing file returns false; other failures raise. fd_ is set before Fstat so that a raise
// there still leaves the descriptor to the destructor.
bool FileBytes::Open(const std::string& path, bool forWriting) {
  const int fd = files_.Open(path, (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC, 0);
  if (fd == -ENOENT) return false;
  if (fd < 0) RaiseForErrno(-fd, location_);
  fd_ = fd;
  struct stat info {};
  const int stated = files_.Fstat(fd_, &info);
  if (stated < 0) RaiseForErrno(-stated, location_);
  size_ = info.st_size;
  buffer_.clear();
  return true;
}

// Loads the buffer with the bytes from `at`, as many as it takes.
void FileBytes::Fill(long long at) {
  buffer_.resize(static_cast<std::size_t>(
      std::min<long long>(static_cast<long long>(kBufferBytes), size_ - at)));
  const long long moved = files_.Seek(fd_, at, SEEK_SET);
  // A failed read stops with DOS's one code for it, as the song file's
  // own reads do.
  if (moved < 0) RaiseRunTimeError(kReadPastEnd, location_, static_cast<int>(-moved));
  std::size_t filled = 0;
  while (filled < buffer_.size()) {
    const long got = files_.Read(fd_, buffer_.data() + filled, buffer_.size() - filled);
    if (got < 0) RaiseRunTimeError(kReadPastEnd, location_, static_cast<int>(-got));
    if (got == 0) RaiseRunTimeError(kReadPastEnd, location_);  // the file shrank under the lock
    filled += static_cast<std::size_t>(got);
  }
  bufferStart_ = at;
}

// May return fewer bytes than asked for even in mid-file, so callers loop. With 50 bytes held from
// offset 100, asking for 40 at 130 gives the 20 from there to the buffer's end.
std::span<const std::uint8_t> FileBytes::Held(long long offset, std::size_t most) {
  if (offset < 0 || offset >= size_) return {};
  if (offset < bufferStart_ || offset >= bufferStart_ + static_cast<long long>(buffer_.size())) {
    Fill(offset);
  }
  const auto from = static_cast<std::size_t>(offset - bufferStart_);
  return std::span<const std::uint8_t>(buffer_).subspan(from,
                                                        std::min(most, buffer_.size() - from));
}

// The range is checked before out is touched; inside it Held gives at least one byte a turn, so
// the loop ends.
bool FileBytes::ReadAt(long long offset, std::span<std::uint8_t> out) {
  if (offset < 0 || offset + static_cast<long long>(out.size()) > size_) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const std::span<const std::uint8_t> held =
        Held(offset + static_cast<long long>(done), out.size() - done);
    std::memcpy(out.data() + done, held.data(), held.size());
    done += held.size();
  }
  return true;
}

// fd_ is cleared before a failure raises, so the destructor does not close the same descriptor
// twice.
void FileBytes::Close() {
  const int closed = files_.Close(fd_);
  fd_ = -1;
  if (closed < 0) RaiseForErrno(-closed, location_);
}

FileScan ScanBytes(FileBytes& bytes, long long offset, long long length) {
  FileScan scan;
  scan.exists = true;
  const auto records = static_cast<std::size_t>(length / static_cast<long long>(kSongRecordSize));
  scan.keys.reserve(records);
  scan.numbers.reserve(records);
  // Straight from the buffer; a record that runs past its end (the buffer
  // filled from an offset that is not a record's) is copied whole first.
  RecordBytes record;
  for (std::size_t k = 0; k < records;) {
    const long long at = offset + static_cast<long long>(k * kSongRecordSize);
    const std::span<const std::uint8_t> held = bytes.Held(at, (records - k) * kSongRecordSize);
    const std::size_t whole = held.size() / kSongRecordSize;
    if (whole == 0) {
      bytes.ReadAt(at, record);
      scan.Add(record);
      ++k;
      continue;
    }
    for (std::size_t i = 0; i < whole; ++i) {
      scan.Add(held.subspan(i * kSongRecordSize).first<kSongRecordSize>());
    }
    k += whole;
  }
  scan.tail.resize(static_cast<std::size_t>(length % static_cast<long long>(kSongRecordSize)));
  bytes.ReadAt(offset + static_cast<long long>(records * kSongRecordSize), scan.tail);
  return scan;
}

// Close is called outright so that its failure raises; the destructor, which covers exits by
// exception, drops it.
FileScan ScanSongFileAt(FileSystem& files, const std::string& path, const std::string& location) {
  FileBytes bytes(files, location);
  if (!bytes.Open(path)) return {};
  FileScan scan = ScanBytes(bytes, 0, bytes.Size());
  bytes.Close();
  return scan;
}

}  // namespace quav
