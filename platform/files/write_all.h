#pragma once
// The one loop that writes a whole buffer: a pipe, a terminal or a nearly
// full disk may take part of a write, and the rest must follow. It writes
// through the file system table, so a test's table sees every call.

#include <cstddef>
#include <string_view>

#include "platform/files/file_system.h"

namespace quav {

// What WriteAll returns for a write that took no byte and gave no errno.
inline constexpr int kWriteTookNothing = 1;

// Writes the `size` bytes at `data` to `fd`, in as many writes as that takes.
// Returns 0 once every byte is written, the -errno of a write that failed
// (nothing more is written after it), or kWriteTookNothing.
int WriteAll(FileSystem& files, int fd, const void* data, std::size_t size);
inline int WriteAll(FileSystem& files, int fd, std::string_view bytes) {
  return WriteAll(files, fd, bytes.data(), bytes.size());
}

}  // namespace quav
