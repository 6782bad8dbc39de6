/*
 * Gives the benchmarks their disk work: a scratch directory that becomes the current one, song
 * files cached in memory, and plain POSIX steps to write, cut, append, read and copy. Relative
 * names land in the scratch directory only while a BenchDirectory lives, so one is created before
 * any file is touched. The steps that change a file fsync it before returning, so the wait for the
 * disk falls inside the call. A failed open, read, write or fsync in them throws through Fail with
 * the errno text.
 */
#include "bench/bench_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <vector>

#include "tests/generator/song_generator.h"

namespace quav::bench {
namespace {

constexpr std::size_t kCopyBuffer = std::size_t{1} << 20;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A write may take only part of the data: if 60 of 100 bytes are taken, the next call offers the
// last 40. A return of 0 counts as failure, or the loop might never end.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail("write " + name);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

void SyncDirectory() {
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) Fail("open .");
  if (::fsync(directory) != 0) Fail("fsync .");
  ::close(directory);
}

}  // namespace

BenchDirectory::BenchDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/quavbench.XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) Fail("mkdtemp " + pattern);
  path_ = name.data();
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

BenchDirectory::~BenchDirectory() {
  // The error_code overloads keep the destructor from throwing. The old directory is restored
  // first, so the process does not stay in one that is being removed.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

const std::string& SongFileBytes(std::int32_t songs) {
  static std::map<std::int32_t, std::string> made;
  auto found = made.find(songs);
  if (found == made.end()) {
    // Map nodes do not move, so references handed out earlier stay valid when another size is
    // added.
    found = made.emplace(songs, test::GenerateSongFile(songs, kHeaderMark, 1)).first;
  }
  return found->second;
}

void WriteFileSynced(const std::string& name, std::string_view bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create " + name);
  WriteAll(fd, bytes.data(), bytes.size(), name);
  if (::fsync(fd) != 0) Fail("fsync " + name);
  ::close(fd);
}

void TruncateSynced(const std::string& name, long long length) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + name);
  if (::ftruncate(fd, length) != 0) Fail("truncate " + name);
  if (::fsync(fd) != 0) Fail("fsync " + name);
  ::close(fd);
}

std::string ReadFileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint64_t ReadWhole(const std::string& name) {
  static std::vector<char> buffer(kCopyBuffer);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("open " + name);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("read " + name);
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
  }
  ::close(fd);
  return total;
}

void CopyReplaceSynced(const std::string& from, const std::string& temp) {
  static std::vector<char> buffer(kCopyBuffer);
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) Fail("open " + from);
  const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) Fail("create " + temp);
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail("read " + from);
    if (got == 0) break;
    WriteAll(out, buffer.data(), static_cast<std::size_t>(got), temp);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. The directory fsync then makes the rename itself durable.
  if (::fsync(out) != 0) Fail("fsync " + temp);
  ::close(out);
  ::close(in);
  if (::rename(temp.c_str(), from.c_str()) != 0) Fail("rename " + temp);
  SyncDirectory();
}

void AppendSynced(const std::string& name, std::string_view bytes) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) Fail("open " + name);
  WriteAll(fd, bytes.data(), bytes.size(), name);
  if (::fsync(fd) != 0) Fail("fsync " + name);
  ::close(fd);
}

}  // namespace quav::bench
