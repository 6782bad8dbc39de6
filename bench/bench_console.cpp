/*
 * Answers a console's input from a script and copies its output into a reused buffer; both script
 * positions only advance here, so a repeat run needs Rewind first.
 */
#include "bench/bench_console.h"

#include <algorithm>
#include <cstring>

#include "platform/errors/run_time_error.h"

namespace quav::bench {

void TextSink::Take(std::string_view text) {
  bytes_ += text.size();
  if (capture_ != nullptr) capture_->append(text);
  while (!text.empty()) {
    if (used_ == kBufferSize) used_ = 0;  // "written out"
    const std::size_t piece = std::min(text.size(), kBufferSize - used_);
    std::memcpy(buffer_.data() + used_, text.data(), piece);
    used_ += piece;
    text.remove_prefix(piece);
  }
}

int BenchConsole::ReadKey() {
  // Through unsigned char, so a key byte of 0x80 or above stays positive where char is signed.
  if (nextKey_ < keys_.size()) return static_cast<unsigned char>(keys_[nextKey_++]);
  return fillKey_;
}

std::string BenchConsole::ReadLine(std::size_t maxChars) {
  if (nextLine_ >= lines_.size()) throw EndOfInput{};
  std::string line = lines_[nextLine_++];
  if (line.size() > maxChars) line.resize(maxChars);
  return line;
}

}  // namespace quav::bench
