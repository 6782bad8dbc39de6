#include "quavsongs/text_sink.h"

#include "platform/errors/dos_error.h"
#include "platform/errors/run_time_error.h"
#include "platform/files/write_all.h"

namespace quav {

DescriptorSink::DescriptorSink(FileSystem& files, int fd, std::string location,
                               std::size_t bufferLimit)
    : files_(files), fd_(fd), location_(std::move(location)), bufferLimit_(bufferLimit) {}

void DescriptorSink::Write(std::string_view text) {
  // A piece as large as the buffer goes out as it is, without a copy.
  if (buffer_.empty() && text.size() >= bufferLimit_) {
    WriteOut(text);
    return;
  }
  buffer_.append(text);
  if (buffer_.size() >= bufferLimit_) Flush();
}

void DescriptorSink::Flush() {
  if (buffer_.empty()) return;
  // Emptied first: after a failure nothing is written a second time.
  const std::string pending = std::move(buffer_);
  buffer_.clear();
  WriteOut(pending);
}

void DescriptorSink::WriteOut(std::string_view text) {
  const int written = WriteAll(files_, fd_, text);
  if (written < 0) RaiseForWriteErrno(-written, location_);
  if (written == kWriteTookNothing) RaiseRunTimeError(kWriteFault, location_);
}

}  // namespace quav
