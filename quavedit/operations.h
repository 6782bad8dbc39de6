#pragma once
// The three menu operations. Each runs to its end and returns to the menu loop,
// which redraws the menu. A failed file or device operation raises the
// run-time error stop (platform/errors/run_time_error.h); input that ends raises
// EndOfInput.

#include <cstdint>
#include <string>

#include "platform/files/file_system.h"
#include "platform/terminal/console.h"

namespace quav {

class TitleIndex;

// What the operations share for the whole run, set once at start-up.
struct Workspace {
  Console& console;
  FileSystem& files;
  std::int32_t headerMark = 0;
  std::string printerPath;  // "Printer =" of the config file; empty: the spooler
};

void AddSong(Workspace& workspace);
void PrintSongList(Workspace& workspace, TitleIndex& index);
void DeleteSong(Workspace& workspace);

// The program-wide title index, allocated once for the largest file.
TitleIndex& ProgramTitleIndex();

}  // namespace quav
