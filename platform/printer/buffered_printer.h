#pragma once
// The part every printer shares: bytes collected and written in blocks to a
// descriptor, each failure the device write fault.

#include <string>
#include <string_view>
#include <utility>

#include "platform/errors/run_time_error.h"
#include "platform/files/file_system.h"
#include "platform/files/write_all.h"
#include "platform/printer/printer.h"

namespace quav {

inline constexpr std::size_t kPrinterFlushAt = 4096;

class BufferedPrinter : public Printer {
 public:
  BufferedPrinter(FileSystem& files, int fd, std::string location)
      : files_(files), fd_(fd), location_(std::move(location)) {}

  void Write(std::string_view text) override { Append(text); }

 protected:
  void Append(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= kPrinterFlushAt) Flush();
  }

  // False when the bytes could not all be written; they are dropped then.
  virtual bool WritePending() { return WriteAll(files_, fd_, pending_) == 0; }

  void Flush() {
    if (pending_.empty()) return;
    const bool written = WritePending();
    pending_.clear();
    if (!written) Fail();
  }

  // Releases the descriptor; true when it closed cleanly.
  bool CloseDescriptor() {
    if (fd_ < 0) return true;
    const int closed = files_.Close(fd_);
    fd_ = -1;
    return closed == 0;
  }

  [[noreturn]] virtual void Fail() {
    CloseDescriptor();
    RaiseRunTimeError(kDeviceWriteFault, location_);
  }

  FileSystem& files_;
  int fd_;
  std::string location_;
  std::string pending_;
};

}  // namespace quav
