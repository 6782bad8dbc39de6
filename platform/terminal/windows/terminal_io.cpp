// The terminal's calls on Windows. A console's key presses are read as input
// records and turned into the bytes a terminal sends for the same keys
// (console_keys.h), so the one key decoder reads both. Pipes and files are
// read as bytes, as on POSIX.

#include "platform/terminal/terminal_io.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/terminal/windows/console_keys.h"

namespace quav {
namespace {

HANDLE HandleOf(int fd) {
  if (fd == 0) return GetStdHandle(STD_INPUT_HANDLE);
  if (fd == 1) return GetStdHandle(STD_OUTPUT_HANDLE);
  if (fd == 2) return GetStdHandle(STD_ERROR_HANDLE);
  return INVALID_HANDLE_VALUE;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Bytes of key presses read from the console and not yet handed out.
std::string pendingKeys;

ConsoleKeyBytes keyBytes;

// Reads the console's waiting input records into pendingKeys, without
// blocking; true when any key came of them.
bool DrainConsole(HANDLE handle) {
  for (;;) {
    DWORD waiting = 0;
    if (GetNumberOfConsoleInputEvents(handle, &waiting) == 0 || waiting == 0) break;
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (ReadConsoleInputW(handle, records, std::min<DWORD>(waiting, 64), &got) == 0) break;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == KEY_EVENT)
        keyBytes.Append(records[i].Event.KeyEvent, pendingKeys);
    }
  }
  return !pendingKeys.empty();
}

}  // namespace

bool IsTerminal(int fd) { return IsConsole(HandleOf(fd)); }

bool WaitForInput(int fd, int milliseconds) {
  const HANDLE handle = HandleOf(fd);
  if (!pendingKeys.empty()) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const bool console = IsConsole(handle);
  const bool pipe = GetFileType(handle) == FILE_TYPE_PIPE;
  if (!console && !pipe) return true;  // a file: let the read decide
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (console) {
      if (DrainConsole(handle)) return true;
      if (left <= 0) return false;
      WaitForSingleObject(handle, static_cast<DWORD>(left));
      continue;
    }
    DWORD available = 0;
    // A pipe whose writer has gone is at its end: ready.
    if (PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) == 0) return true;
    if (available > 0) return true;
    if (left <= 0) return false;
    Sleep(1);
  }
}

long ReadInput(int fd, unsigned char* bytes, std::size_t size) {
  const HANDLE handle = HandleOf(fd);
  if (IsConsole(handle)) {
    while (pendingKeys.empty()) {
      if (WaitForSingleObject(handle, INFINITE) != WAIT_OBJECT_0) return 0;
      DrainConsole(handle);
    }
    const std::size_t count = std::min(size, pendingKeys.size());
    std::memcpy(bytes, pendingKeys.data(), count);
    pendingKeys.erase(0, count);
    return static_cast<long>(count);
  }
  DWORD got = 0;
  if (ReadFile(handle, bytes, static_cast<DWORD>(size), &got, nullptr) == 0) return 0;
  return static_cast<long>(got);
}

bool TakesEscapeSequences(int fd) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(fd), &mode) == 0 ||
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Consoles before Windows 10 would show the clear sequence as text.
void ClearScreenByCalls(int fd) {
  const HANDLE handle = HandleOf(fd);
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (GetConsoleScreenBufferInfo(handle, &screen) == 0) return;
  const DWORD cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(handle, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(handle, screen.wAttributes, cells, COORD{0, 0}, &done);
  SetConsoleCursorPosition(handle, COORD{0, 0});
}

void SleepFor(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }

}  // namespace quav
