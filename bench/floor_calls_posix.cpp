/*
 * Wraps POSIX descriptors for the floor process, carrying each one in a File that Fd narrows back
 * to an int. Calls whose failure would spoil the measurement end in Fail, so callers check
 * nothing. A durable replacement depends on order: write the temporary file, Sync it, Close it,
 * then ReplaceAndSyncDirectory.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench/floor_calls.h"
#include "quav_platform_config.h"

namespace quav::bench::floor {
namespace {

// perror reads errno, so call this straight after the failed call.
[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

int Fd(File file) { return static_cast<int>(file); }

}  // namespace

File OpenToRead(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(name);
  return fd;
}

File CreateToWrite(const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(name);
  return fd;
}

File OpenToAppend(const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) Fail(name);
  return fd;
}

File StandardOutput() { return STDOUT_FILENO; }

// A short count is not the end of the file; callers loop until 0.
std::size_t ReadSome(File file, char* bytes, std::size_t size, const char* name) {
  const ssize_t got = ::read(Fd(file), bytes, size);
  if (got < 0) Fail(name);
  return static_cast<std::size_t>(got);
}

void WriteAll(File file, const char* bytes, std::size_t size, const char* name) {
  while (size > 0) {
    // write may take only part: if 100000 of 131072 bytes go, the next turn sends the remaining
    // 31072. A result of 0 counts as failure, or the loop might never end.
    const ssize_t put = ::write(Fd(file), bytes, size);
    if (put <= 0) Fail(name);
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

void StartWriteback(File file, long long offset, std::size_t size) {
#if QUAV_HAVE_SYNC_FILE_RANGE
  ::sync_file_range(Fd(file), offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)offset;
  (void)size;
#endif
}

void Sync(File file, const char* name) {
  if (::fsync(Fd(file)) != 0) Fail(name);
}

void Close(File file, const char* name) {
  if (::close(Fd(file)) != 0) Fail(name);
}

long long SizeOf(const char* name) {
  struct stat info {};
  if (::stat(name, &info) != 0) Fail(name);
  return static_cast<long long>(info.st_size);
}

// The directory fsync makes the new name durable, and it covers the rename only when both names
// lie in the current directory.
void ReplaceAndSyncDirectory(const char* from, const char* to) {
  if (::rename(from, to) != 0) Fail("rename");
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || ::fsync(directory) != 0) Fail(".");
  ::close(directory);
}

}  // namespace quav::bench::floor
