// quav_floor MODE ...: the least a whole quavsongs process could do for each
// subcommand, as a process of its own, so the two are timed alike (start,
// dynamic linking, exit) by peak_rss:
//   read FILE                    read FILE whole, 1 MiB at a time (check);
//   write FILE BYTES [OUT]       read FILE whole, then write BYTES bytes to
//                                OUT, or to standard output (export);
//   replace INPUT FILE           read INPUT whole, then write as many bytes
//                                as FILE holds to songs.Tmp, fsync it, rename
//                                it over FILE and fsync the directory (import
//                                --replace).
//   replace-hinted INPUT FILE    the same, each chunk handed to the disk as it
//                                is written (sync_file_range, as quavsongs
//                                does where the system has it), so the
//                                fsync waits for less.
//   replace-logged INPUT FILE LOG BYTES
//                                replace, with one durable append between the
//                                fsync and the rename: BYTES bytes added at
//                                the end of LOG, which is then fsynced (a
//                                one-song change with its history entry).
// What is written is not formatted: the cost of a write does not depend on
// its bytes. Exits 1 on any failure, so a broken floor cannot look fast.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quav_platform_config.h"

namespace {

constexpr std::size_t kChunk = 1 << 17;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  std::exit(1);
}

// Reads `name` whole through one reused chunk.
void ReadWhole(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(name);
  std::vector<char> chunk(kChunk);
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    if (got < 0) Fail(name);
    if (got == 0) break;
  }
  ::close(fd);
}

void WriteAll(int fd, const char* bytes, std::size_t size, const char* name) {
  while (size > 0) {
    const ssize_t put = ::write(fd, bytes, size);
    if (put <= 0) Fail(name);
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

// `total` bytes of one filled chunk, a chunk per write; with `hinted`, each
// chunk's writeback is started at once.
void WriteBytes(int fd, long long total, const char* name, bool hinted = false) {
  const std::vector<char> chunk(kChunk, 'x');
  long long offset = 0;
  while (total > 0) {
    const std::size_t size =
        total < static_cast<long long>(kChunk) ? static_cast<std::size_t>(total) : kChunk;
    WriteAll(fd, chunk.data(), size, name);
#if QUAV_HAVE_SYNC_FILE_RANGE
    if (hinted) ::sync_file_range(fd, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)hinted;
#endif
    offset += static_cast<long long>(size);
    total -= static_cast<long long>(size);
  }
}

// `bytes` bytes added at the end of `log` (made when missing) and synced.
void AppendDurably(const char* log, long long bytes) {
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) Fail(log);
  WriteBytes(fd, bytes, log);
  if (::fsync(fd) != 0 || ::close(fd) != 0) Fail(log);
}

// With `log`, `logBytes` are appended to it durably before the rename.
void Replace(const char* input, const char* file, bool hinted, const char* log = nullptr,
             long long logBytes = 0) {
  ReadWhole(input);
  struct stat info {};
  if (::stat(file, &info) != 0) Fail(file);
  const char temp[] = "songs.Tmp";
  const int fd = ::open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(temp);
  WriteBytes(fd, info.st_size, temp, hinted);
  if (::fsync(fd) != 0 || ::close(fd) != 0) Fail(temp);
  if (log) AppendDurably(log, logBytes);
  if (::rename(temp, file) != 0) Fail("rename");
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 || ::fsync(directory) != 0) Fail(".");
  ::close(directory);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "read" && argc == 3) {
    ReadWhole(argv[2]);
  } else if (mode == "write" && (argc == 4 || argc == 5)) {
    ReadWhole(argv[2]);
    const long long total = std::atoll(argv[3]);
    int fd = STDOUT_FILENO;
    if (argc == 5) {
      fd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) Fail(argv[4]);
    }
    WriteBytes(fd, total, argc == 5 ? argv[4] : "standard output");
    if (argc == 5 && ::close(fd) != 0) Fail(argv[4]);
  } else if ((mode == "replace" || mode == "replace-hinted") && argc == 4) {
    Replace(argv[2], argv[3], mode == "replace-hinted");
  } else if (mode == "replace-logged" && argc == 6) {
    Replace(argv[2], argv[3], false, argv[4], std::atoll(argv[5]));
  } else {
    std::fprintf(
        stderr,
        "usage: quav_floor read FILE | write FILE BYTES [OUT] | replace[-hinted] INPUT FILE | "
        "replace-logged INPUT FILE LOG BYTES\n");
    return 2;
  }
  return 0;
}
