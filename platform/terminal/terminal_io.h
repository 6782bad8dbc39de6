#pragma once
// The system calls the terminal console makes, one file for each system
// (posix/, windows/): the console above them is the same everywhere.

#include <cstddef>

namespace quav {

// True when `fd` is a terminal (a Windows console), not a file or pipe.
bool IsTerminal(int fd);
// True when a byte (or end of input) is ready within the time.
bool WaitForInput(int fd, int milliseconds);
// Reads at least one byte: the count, 0 at end of input or a terminal that
// hung up. A Windows console's key presses arrive as the bytes a terminal
// sends for them (UTF-8 characters, escape sequences), so one key decoder
// reads both.
long ReadInput(int fd, unsigned char* bytes, std::size_t size);
// Writes some of the bytes: the count, or 0 or less when none could be written.
long WriteOutput(int fd, const char* bytes, std::size_t size);
void SleepFor(int milliseconds);

}  // namespace quav
