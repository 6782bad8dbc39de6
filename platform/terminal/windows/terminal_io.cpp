// The terminal's calls on Windows. A console's key presses are read as input
// records and turned into the bytes a terminal sends for the same keys, so
// the one key decoder reads both: a character as UTF-8, a cursor or function
// key as its escape sequence, Alt with a key as ESC and the key.
// Pipes and files are read as bytes, as on POSIX.

#include "platform/terminal/terminal_io.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/text/windows/wide_text.h"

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

// What a terminal (xterm's conventions, which the key decoder reads) sends
// for a key without a character; empty for one it ignores.
const char* SequenceOf(WORD key) {
  switch (key) {
    case VK_UP: return "\x1b[A";
    case VK_DOWN: return "\x1b[B";
    case VK_RIGHT: return "\x1b[C";
    case VK_LEFT: return "\x1b[D";
    case VK_HOME: return "\x1b[H";
    case VK_END: return "\x1b[F";
    case VK_INSERT: return "\x1b[2~";
    case VK_DELETE: return "\x1b[3~";
    case VK_PRIOR: return "\x1b[5~";
    case VK_NEXT: return "\x1b[6~";
    case VK_F1: return "\x1bOP";
    case VK_F2: return "\x1bOQ";
    case VK_F3: return "\x1bOR";
    case VK_F4: return "\x1bOS";
    case VK_F5: return "\x1b[15~";
    case VK_F6: return "\x1b[17~";
    case VK_F7: return "\x1b[18~";
    case VK_F8: return "\x1b[19~";
    case VK_F9: return "\x1b[20~";
    case VK_F10: return "\x1b[21~";
    case VK_F11: return "\x1b[23~";
    case VK_F12: return "\x1b[24~";
    default: return "";
  }
}

// A UTF-16 high surrogate waiting for its low half.
wchar_t highSurrogate = 0;

void AppendKey(const KEY_EVENT_RECORD& key, std::string& out) {
  if (!key.bKeyDown) return;
  const bool alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0 &&
                   (key.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) == 0;
  const wchar_t ch = key.uChar.UnicodeChar;
  for (WORD i = 0; i < std::max<WORD>(key.wRepeatCount, 1); ++i) {
    if (ch == 0) {
      out += SequenceOf(key.wVirtualKeyCode);
      continue;
    }
    if (ch >= 0xD800 && ch < 0xDC00) {
      highSurrogate = ch;
      continue;
    }
    std::wstring wide;
    if (ch >= 0xDC00 && ch < 0xE000 && highSurrogate != 0) wide.push_back(highSurrogate);
    highSurrogate = 0;
    wide.push_back(ch);
    // Enter arrives as CR, as from a terminal in raw mode.
    if (alt) out.push_back('\x1b');
    out += Utf8FromWide(wide);
  }
}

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
      if (records[i].EventType == KEY_EVENT) AppendKey(records[i].Event.KeyEvent, pendingKeys);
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
  return GetConsoleMode(HandleOf(fd), &mode) == 0 || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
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
