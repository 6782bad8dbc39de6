#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/floor_calls.h"

namespace quav::bench::floor {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s: Windows error %lu\n", what, static_cast<unsigned long>(GetLastError()));
  std::exit(1);
}

HANDLE Handle(File file) { return reinterpret_cast<HANDLE>(file); }

// The names the floor is given are ASCII.
std::wstring Wide(const char* name) {
  return std::wstring(name, name + std::char_traits<char>::length(name));
}

File Open(const char* name, DWORD access, DWORD disposition, DWORD flags) {
  const HANDLE handle =
      CreateFileW(Wide(name).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) Fail(name);
  return reinterpret_cast<File>(handle);
}

}  // namespace

File OpenToRead(const char* name) {
  return Open(name, GENERIC_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
}

File CreateToWrite(const char* name) {
  return Open(name, GENERIC_WRITE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
}

// Write access, as FlushFileBuffers needs, moved to the end.
File OpenToAppend(const char* name) {
  const File file = Open(name, GENERIC_WRITE, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  if (SetFilePointerEx(Handle(file), LARGE_INTEGER{}, nullptr, FILE_END) == 0) Fail(name);
  return file;
}

File StandardOutput() { return reinterpret_cast<File>(GetStdHandle(STD_OUTPUT_HANDLE)); }

std::size_t ReadSome(File file, char* bytes, std::size_t size, const char* name) {
  DWORD got = 0;
  if (ReadFile(Handle(file), bytes, static_cast<DWORD>(size), &got, nullptr) == 0) Fail(name);
  return got;
}

void WriteAll(File file, const char* bytes, std::size_t size, const char* name) {
  while (size > 0) {
    DWORD put = 0;
    if (WriteFile(Handle(file), bytes, static_cast<DWORD>(size), &put, nullptr) == 0 || put == 0) {
      Fail(name);
    }
    bytes += put;
    size -= put;
  }
}

// Windows has no call that starts a file's writeback without waiting for it.
void StartWriteback(File, long long, std::size_t) {}

void Sync(File file, const char* name) {
  if (FlushFileBuffers(Handle(file)) == 0) Fail(name);
}

void Close(File file, const char* name) {
  if (CloseHandle(Handle(file)) == 0) Fail(name);
}

long long SizeOf(const char* name) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (GetFileAttributesExW(Wide(name).c_str(), GetFileExInfoStandard, &data) == 0) Fail(name);
  return static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                data.nFileSizeLow);
}

// As quavsongs.exe replaces a file where there is no rename by handle with
// POSIX semantics, and syncs the folder through a handle that may write.
void ReplaceAndSyncDirectory(const char* from, const char* to) {
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    Fail("rename");
  }
  const File directory =
      Open(".", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  Sync(directory, ".");
  Close(directory, ".");
}

}  // namespace quav::bench::floor
