#pragma once
// The system's print spooler, where the song list goes when no printer path
// is configured: `lp` on POSIX (posix/), the default print queue on Windows
// (windows/).

#include <memory>
#include <string>

#include "platform/files/file_system.h"
#include "platform/printer/printer.h"

namespace quav {

// A spooler that cannot be started raises the run-time error stop with 160.
std::unique_ptr<Printer> StartSpooler(FileSystem& files, const std::string& location);

}  // namespace quav
