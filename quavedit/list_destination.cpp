/*
 * Puts the console and the printer behind one set of calls. The program's own text and stored
 * bytes go to separate calls of the device, and the line end after stored bytes is written as
 * program text. The screen adapter borrows its console, while the printer adapter owns its
 * printer.
 */
#include "quavedit/list_destination.h"

#include <utility>

#include "platform/printer/printer.h"

namespace quav {
namespace {

class ScreenDestination final : public ListDestination {
 public:
  explicit ScreenDestination(Console& console) : console_(console) {}
  void Write(std::string_view text) override { console_.Write(text); }
  void WriteStoredLine(std::string_view cp437) override {
    console_.WriteStored(cp437);
    console_.Write("\n");
  }
  bool PausesForKeys() const override { return true; }
  // Nothing to finish, as the console stays in use for the prompts after the list.
  void Close() override {}

 private:
  Console& console_;
};

class PrinterDestination final : public ListDestination {
 public:
  explicit PrinterDestination(std::unique_ptr<Printer> printer) : printer_(std::move(printer)) {}
  void Write(std::string_view text) override { printer_->Write(text); }
  void WriteStoredLine(std::string_view cp437) override {
    printer_->WriteStored(cp437);
    printer_->Write("\n");
  }
  bool PausesForKeys() const override { return false; }
  // Destroying the adapter does not call this, so the caller must do it after the last line.
  void Close() override { printer_->Close(); }

 private:
  std::unique_ptr<Printer> printer_;
};

}  // namespace

std::unique_ptr<ListDestination> OpenScreenDestination(Console& console) {
  return std::make_unique<ScreenDestination>(console);
}

std::unique_ptr<ListDestination> OpenPrinterDestination(FileSystem& files,
                                                        const std::string& devicePath,
                                                        const std::string& location) {
  // The printer is opened first, so if that throws, no destination is created.
  return std::make_unique<PrinterDestination>(OpenPrinter(files, devicePath, location));
}

}  // namespace quav
