/*
 * Carries the program from start-up to its exit status. One Workspace is filled from the
 * configuration before the menu first appears, then passed by reference to each operation.
 */
#include "quavedit/main_menu.h"

#include <cstdint>
#include <string>

#include "platform/errors/run_time_error.h"
#include "platform/text/text_to_integer.h"
#include "quavedit/configuration.h"
#include "quavedit/operations.h"

namespace quav {

void ShowMainMenu(Console& console) {
  console.ClearScreen();
  console.WriteLine("Quavrel Song Data File Utility.");
  console.WriteLine();
  console.WriteLine();
  console.WriteLine("1. Add a song to Data File.");
  console.WriteLine("2. Print a Songlist.");
  console.WriteLine("3. Delete a song from Data File.");
  console.WriteLine("4. Exit Program.");
}

int RunMainLoop(Console& console, FileSystem& files, int argc, const char* const* argv) {
  std::int16_t choice = 0;
  Workspace workspace{console, files, 0, {}};
  const Configuration configuration = ReadConfiguration(console, files, argc, argv);
  workspace.headerMark = configuration.headerMark;
  workspace.printerPath = configuration.printerPath;

  ShowMainMenu(console);
  while (choice != 4) {
    int key = 0;
    try {
      key = console.ReadKey();
    } catch (const EndOfInput&) {
      // Caught apart from the operations' end of input, because here no work is under way and the
      // status is 0.
      return 0;
    }
    const char text[1] = {static_cast<char>(key)};
    // The key '3' becomes the text "3" and then the number 3; a letter gives 0, which matches no
    // case.
    choice = Low16(TextToInteger(std::string_view(text, 1)));
    try {
      switch (choice) {
        case 1: AddSong(workspace); break;
        case 2: PrintSongList(workspace, ProgramTitleIndex()); break;
        case 3: DeleteSong(workspace); break;
        // Choice 4 also lands here: continue goes back to the loop condition, which then ends the
        // loop without drawing the menu again.
        default: continue;  // not an operation: no redraw, no sound
      }
    } catch (const EndOfInput&) {
      return 1;  // the operation was abandoned half-way
    }
    ShowMainMenu(console);
  }
  return 0;
}

}  // namespace quav
