#include "interchange/buffered_bytes.h"

#include <algorithm>

namespace quav {

bool BufferedBytes::SkipPrefix(std::string_view prefix) {
  if (!Fill(prefix.size())) return false;
  if (std::string_view(buffer_.get() + begin_, prefix.size()) != prefix) return false;
  begin_ += prefix.size();
  return true;
}

bool BufferedBytes::Fill(std::size_t count) {
  if (end_ - begin_ >= count) return true;
  if (begin_ > 0) {
    std::copy(buffer_.get() + begin_, buffer_.get() + end_, buffer_.get());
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
