#include "platform/printer/printer.h"

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/open_flags.h"
#include "platform/printer/buffered_printer.h"
#include "platform/printer/print_spooler.h"

namespace quav {
namespace {

constexpr mode_t kNewFileMode = 0666;

// A device or file given by path: the raw CP437 bytes with CR LF line ends,
// as the game's machine sent them (a line printer needs the CR to return).
class DevicePrinter final : public BufferedPrinter {
 public:
  using BufferedPrinter::BufferedPrinter;
  ~DevicePrinter() override { CloseDescriptor(); }

  void Write(std::string_view text) override {
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(end + 1)) {
      Append(text.substr(0, end));
      Append("\r\n");
    }
    Append(text);
  }
  void WriteStored(std::string_view cp437) override { Append(cp437); }
  void Close() override {
    Flush();
    if (!CloseDescriptor()) RaiseRunTimeError(kDeviceWriteFault, location_);
  }
};

}  // namespace

std::unique_ptr<Printer> OpenPrinter(FileSystem& files, const std::string& devicePath,
                                     const std::string& location) {
  if (devicePath.empty()) return StartSpooler(files, location);
  const int fd = files.Open(devicePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) RaiseForErrno(-fd, location);
  return std::make_unique<DevicePrinter>(files, fd, location);
}

}  // namespace quav
