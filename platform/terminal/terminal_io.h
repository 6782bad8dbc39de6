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
// Whether the terminal on `fd` takes escape sequences (a Windows console
// before Windows 10 does not), and the clear of its screen through the
// system's own calls for one that does not.
bool TakesEscapeSequences(int fd);
void ClearScreenByCalls(int fd);
void SleepFor(int milliseconds);

}  // namespace quav
