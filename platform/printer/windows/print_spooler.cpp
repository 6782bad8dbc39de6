// The default print queue on Windows, through the spooler's own calls: one
// RAW document of the list's text, in UTF-8 as the console shows it, with
// CR LF line ends, which a text printer needs to return its carriage.

#include "platform/printer/print_spooler.h"

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

#include "platform/errors/run_time_error.h"
#include "platform/files/windows/system_library.h"
#include "platform/printer/buffered_printer.h"
#include "platform/text/code_page.h"

namespace quav {
namespace {

class QueuePrinter final : public BufferedPrinter {
 public:
  QueuePrinter(FileSystem& files, HANDLE queue, std::string location)
      : BufferedPrinter(files, -1, std::move(location)), queue_(queue) {}
  // Reached without Close only when the listing failed part-way: the
  // document is deleted rather than printed as if it were whole.
  ~QueuePrinter() override {
    if (queue_ == nullptr) return;
    if (document_ != 0) SetJob(queue_, document_, 0, nullptr, JOB_CONTROL_DELETE);
    ClosePrinter(queue_);
  }

  void Write(std::string_view text) override {
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
         text.remove_prefix(end + 1)) {
      Append(text.substr(0, end));
      Append("\r\n");
    }
    Append(text);
  }
  void WriteStored(std::string_view cp437) override {
    Append(StoredTextForTerminal(cp437, LocaleIsUtf8()));
  }
  void Close() override {
    Flush();
    const bool ended = EndPagePrinter(queue_) != 0 && EndDocPrinter(queue_) != 0;
    document_ = 0;
    const bool closed = ClosePrinter(queue_) != 0;
    queue_ = nullptr;
    if (!ended || !closed) RaiseRunTimeError(kDeviceWriteFault, location_);
  }

  // Starts the document; false when the queue refuses it.
  bool Start() {
    wchar_t name[] = L"quavedit song list";
    wchar_t raw[] = L"RAW";
    DOC_INFO_1W document{name, nullptr, raw};
    document_ = StartDocPrinterW(queue_, 1, reinterpret_cast<LPBYTE>(&document));
    return document_ != 0 && StartPagePrinter(queue_) != 0;
  }

 private:
  bool WritePending() override {
    std::size_t done = 0;
    while (done < pending_.size()) {
      DWORD put = 0;
      if (WritePrinter(queue_, pending_.data() + done, static_cast<DWORD>(pending_.size() - done),
                       &put) == 0 ||
          put == 0) {
        return false;
      }
      done += put;
    }
    return true;
  }

  [[noreturn]] void Fail() override {
    // The destructor deletes the unfinished document.
    RaiseRunTimeError(kDeviceWriteFault, location_);
  }

  HANDLE queue_;
  DWORD document_ = 0;
};

}  // namespace

std::unique_ptr<Printer> StartSpooler(FileSystem& files, const std::string& location) {
  // The spooler's DLL is loaded only by a run that prints (system_library.h).
  if (!LoadSystemLibrary("winspool.drv")) RaiseRunTimeError(kDeviceWriteFault, location);
  DWORD length = 0;
  GetDefaultPrinterW(nullptr, &length);
  std::vector<wchar_t> name(length + 1, L'\0');
  if (length == 0 || GetDefaultPrinterW(name.data(), &length) == 0) {
    RaiseRunTimeError(kDeviceWriteFault, location);
  }
  HANDLE queue = nullptr;
  if (OpenPrinterW(name.data(), &queue, nullptr) == 0)
    RaiseRunTimeError(kDeviceWriteFault, location);
  auto printer = std::make_unique<QueuePrinter>(files, queue, location);
  if (!printer->Start()) RaiseRunTimeError(kDeviceWriteFault, location);
  return printer;
}

}  // namespace quav
