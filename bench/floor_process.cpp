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
//   --version                    start and end (what a process costs).
// What is written is not formatted: the cost of a write does not depend on
// its bytes. Exits 1 on any failure, so a broken floor cannot look fast. The
// Windows build makes the same floor from Windows's own file calls, run under
// Wine beside quavsongs.exe (floor_calls.h).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/floor_calls.h"

namespace {

using namespace quav::bench::floor;

constexpr std::size_t kChunk = 1 << 17;

// Reads `name` whole through one reused chunk.
void ReadWhole(const char* name) {
  const File file = OpenToRead(name);
  std::vector<char> chunk(kChunk);
  while (ReadSome(file, chunk.data(), chunk.size(), name) != 0) {
  }
  Close(file, name);
}

// `total` bytes of one filled chunk, a chunk per write; with `hinted`, each
// chunk's writeback is started at once.
void WriteBytes(File file, long long total, const char* name, bool hinted = false) {
  const std::vector<char> chunk(kChunk, 'x');
  long long offset = 0;
  while (total > 0) {
    const std::size_t size =
        total < static_cast<long long>(kChunk) ? static_cast<std::size_t>(total) : kChunk;
    WriteAll(file, chunk.data(), size, name);
    if (hinted) StartWriteback(file, offset, size);
    offset += static_cast<long long>(size);
    total -= static_cast<long long>(size);
  }
}

// `bytes` bytes added at the end of `log` (made when missing) and synced.
void AppendDurably(const char* log, long long bytes) {
  const File file = OpenToAppend(log);
  WriteBytes(file, bytes, log);
  Sync(file, log);
  Close(file, log);
}

// With `log`, `logBytes` are appended to it durably before the rename.
void Replace(const char* input, const char* target, bool hinted, const char* log = nullptr,
             long long logBytes = 0) {
  ReadWhole(input);
  const long long size = SizeOf(target);
  const char temp[] = "songs.Tmp";
  const File file = CreateToWrite(temp);
  WriteBytes(file, size, temp, hinted);
  Sync(file, temp);
  Close(file, temp);
  if (log) AppendDurably(log, logBytes);
  ReplaceAndSyncDirectory(temp, target);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "read" && argc == 3) {
    ReadWhole(argv[2]);
  } else if (mode == "write" && (argc == 4 || argc == 5)) {
    ReadWhole(argv[2]);
    const long long total = std::atoll(argv[3]);
    const File out = argc == 5 ? CreateToWrite(argv[4]) : StandardOutput();
    WriteBytes(out, total, argc == 5 ? argv[4] : "standard output");
    if (argc == 5) Close(out, argv[4]);
  } else if ((mode == "replace" || mode == "replace-hinted") && argc == 4) {
    Replace(argv[2], argv[3], mode == "replace-hinted");
  } else if (mode == "replace-logged" && argc == 6) {
    Replace(argv[2], argv[3], false, argv[4], std::atoll(argv[5]));
  } else if (mode == "--version" && argc == 2) {
    std::puts("quav_floor");
  } else {
    std::fprintf(stderr,
                 "usage: quav_floor read FILE | write FILE BYTES [OUT] | replace[-hinted] INPUT "
                 "FILE | replace-logged INPUT FILE LOG BYTES | --version\n");
    return 2;
  }
  return 0;
}
