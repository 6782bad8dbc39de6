#pragma once
// The few file calls the floor process makes (floor_process.cpp), as the
// system it is built for offers them: POSIX's, or Windows's own that
// quavsongs.exe makes (CreateFileW, ReadFile, WriteFile, FlushFileBuffers,
// MoveFileExW), so the floor under Wine pays what Wine's file calls cost.
// Each exits with status 1 and a line on standard error when it fails, so a
// broken floor cannot look fast.

#include <cstddef>
#include <cstdint>

namespace quav::bench::floor {

using File = std::intptr_t;

File OpenToRead(const char* name);
File CreateToWrite(const char* name);  // created or emptied
File OpenToAppend(const char* name);   // created when missing; every write at its end
File StandardOutput();
// Up to `size` bytes; 0 at the end.
std::size_t ReadSome(File file, char* bytes, std::size_t size, const char* name);
void WriteAll(File file, const char* bytes, std::size_t size, const char* name);
// Starts the writeback of bytes just written where the system can
// (sync_file_range on Linux); nothing elsewhere.
void StartWriteback(File file, long long offset, std::size_t size);
void Sync(File file, const char* name);
void Close(File file, const char* name);
long long SizeOf(const char* name);
// `from` renamed over `to`, then the current directory synced.
void ReplaceAndSyncDirectory(const char* from, const char* to);

}  // namespace quav::bench::floor
