// Key-at-a-time mode for a Windows console: no line input, no echo, the
// output taking escape sequences (virtual-terminal processing). The modes
// the console had are put back at exit, on Ctrl-C and Ctrl-Break, and when
// its window is closed or the user logs off.

#include "platform/terminal/terminal_mode.h"

#include <windows.h>

#include <cstdlib>

namespace quav {
namespace {

HANDLE input = INVALID_HANDLE_VALUE;
HANDLE output = INVALID_HANDLE_VALUE;
DWORD savedInputMode = 0;
DWORD savedOutputMode = 0;
bool outputModeSaved = false;
volatile LONG keyModeActive = 0;

// Runs on a thread of its own; the default handler that follows ends the program.
BOOL WINAPI OnConsoleEvent(DWORD) {
  RestoreTerminal();
  return FALSE;
}

}  // namespace

bool EnterKeyMode(int fd) {
  if (keyModeActive || fd != 0) return false;
  input = GetStdHandle(STD_INPUT_HANDLE);
  if (GetConsoleMode(input, &savedInputMode) == 0) return false;
  output = GetStdHandle(STD_OUTPUT_HANDLE);
  outputModeSaved = GetConsoleMode(output, &savedOutputMode) != 0;
  static bool registered = false;
  if (!registered) {
    registered = std::atexit(RestoreTerminal) == 0;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }
  // Ctrl-C stays a signal (processed input), as ISIG stays on a terminal.
  const DWORD keys =
      (savedInputMode | ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS) &
      ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_QUICK_EDIT_MODE |
                          ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT);
  if (SetConsoleMode(input, keys) == 0) return false;
  if (outputModeSaved) {
    // Without virtual-terminal processing (before Windows 10) the screen is
    // cleared through the console's own calls (terminal_io.cpp).
    SetConsoleMode(output,
                   savedOutputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  InterlockedExchange(&keyModeActive, 1);
  return true;
}

void RestoreTerminal() {
  if (InterlockedExchange(&keyModeActive, 0) == 0) return;
  SetConsoleMode(input, savedInputMode);
  if (outputModeSaved) SetConsoleMode(output, savedOutputMode);
}

}  // namespace quav
