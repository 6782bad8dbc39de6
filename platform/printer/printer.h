#pragma once
// The printer the song list can be sent to. With a configured path (a device
// such as a USB line printer, or a file) the list is written there as the raw
// bytes the game's machine would have sent. Without one it goes to the system
// print spooler: `lp` found on PATH, started without a shell and without
// arguments, the text on its standard input in the console's character set.

#include <memory>
#include <string>
#include <string_view>

#include "platform/files/file_system.h"

namespace quav {

class Printer {
 public:
  virtual ~Printer() = default;
  virtual void Write(std::string_view text) = 0;         // the program's own ASCII text
  virtual void WriteStored(std::string_view cp437) = 0;  // bytes from the data file
  // Finishes the job. A device that could not be written, or a spooler that
  // failed, raises the run-time error stop with code 160.
  virtual void Close() = 0;
};

// Opens the printer. A path that cannot be opened raises its DOS code; a
// spooler that cannot be started raises 160.
std::unique_ptr<Printer> OpenPrinter(FileSystem& files, const std::string& devicePath,
                                     const std::string& location);

}  // namespace quav
