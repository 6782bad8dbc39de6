/*
 * Refills the buffer and looks ahead in it without taking bytes, except that SkipPrefix takes a
 * prefix it has matched.
 */
#include "interchange/buffered_bytes.h"

#include <algorithm>
#include <cstring>

namespace quav {

bool BufferedBytes::SkipPrefix(std::string_view prefix) {
  if (!StartsWith(prefix)) return false;
  begin_ += prefix.size();
  return true;
}

bool BufferedBytes::StartsWith(std::string_view prefix) {
  if (!Fill(prefix.size())) return false;
  return std::string_view(buffer_.get() + begin_, prefix.size()) == prefix;
}

std::string_view BufferedBytes::PeekLine(std::size_t most) {
  // Fill can never hold more than the buffer's size, so a longer request is cut to it.
  most = std::min(most, kBufferSize);
  std::size_t searched = 0;
  for (;;) {
    // Fill may move the bytes: the view is taken afresh each time.
    const std::size_t have = end_ - begin_;
    const char* from = buffer_.get() + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(from + searched, '\n', have - searched));
    if (lf != nullptr) return {from, std::min(static_cast<std::size_t>(lf - from), most)};
    // Counted from begin_, so it still holds after Fill moves the bytes, and no byte is searched
    // twice.
    searched = have;
    if (have >= most || !Fill(have + 1)) {
      return {buffer_.get() + begin_, std::min(end_ - begin_, most)};
    }
  }
}

bool BufferedBytes::Fill(std::size_t count) {
  if (end_ - begin_ >= count) return true;
  if (ended_) return false;
  // Must run before the move below, while the readers' views still show their bytes.
  if (beforeFill_) beforeFill_();
  if (begin_ > 0) {
    std::copy(buffer_.get() + begin_, buffer_.get() + end_, buffer_.get());
    // Keeps Taken() unchanged: with begin_ at 100, moved_ grows by 100 as begin_ drops to 0.
    moved_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < count && !ended_) {
    std::size_t got = source_.Read(buffer_.get() + end_, kBufferSize - end_);
    if (got == 0) ended_ = true;
    end_ += got;
  }
  return end_ >= count;
}

}  // namespace quav
