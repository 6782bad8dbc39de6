#pragma once
// Where the song list is written: the screen (the console, standard output) or
// the printer. The list text is written once, through this interface, for both.

#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"
#include "platform/terminal/console.h"

namespace quav {

class ListDestination {
 public:
  virtual ~ListDestination() = default;
  virtual void Write(std::string_view text) = 0;  // the program's own text; "\n" ends a line
  // Bytes from the data file (ASCII included), then a line end: one call
  // for a whole song line.
  virtual void WriteStoredLine(std::string_view cp437) = 0;
  void WriteLine(std::string_view text = {}) {
    Write(text);
    Write("\n");
  }
  // The screen stops for a key every so many song lines; the printer never does.
  virtual bool PausesForKeys() const = 0;
  // Finishes the output; a printer that failed raises the run-time error stop.
  virtual void Close() = 0;
};

std::unique_ptr<ListDestination> OpenScreenDestination(Console& console);
// `devicePath` empty: the system print spooler.
std::unique_ptr<ListDestination> OpenPrinterDestination(FileSystem& files,
                                                        const std::string& devicePath,
                                                        const std::string& location);

}  // namespace quav
