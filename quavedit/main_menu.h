#pragma once
// The program's entry and its menu loop.

#include "platform/files/file_system.h"
#include "platform/terminal/console.h"

namespace quav {

void ShowMainMenu(Console& console);

// Reads the configuration, draws the menu and dispatches keys until 4. Returns
// the exit status: 0 for choice 4 (and at the end of input at the menu), 1 when
// input ends inside an operation. Start-up exits come as ProgramExit and
// failed file operations as RunTimeError.
int RunMainLoop(Console& console, FileSystem& files, int argc, const char* const* argv);

}  // namespace quav
