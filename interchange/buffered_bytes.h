#pragma once
// A ByteSource read through a buffer, a byte at a time with one byte of
// look-ahead: what the readers' hand-written parsers need; runs of ordinary
// bytes are taken from the buffer whole, as views a reader may keep (a
// field's text) until the buffer is next filled.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "interchange/byte_source.h"
#include "platform/text/byte_block.h"

namespace quav {

class BufferedBytes {
 public:
  static constexpr int kEnd = -1;

  explicit BufferedBytes(ByteSource& source) : source_(source), buffer_(new char[kBufferSize]) {}

  // Called before each read into the buffer, which moves or overwrites the
  // bytes taken: a reader copies what it still views.
  void BeforeFill(std::function<void()> keepViews) { beforeFill_ = std::move(keepViews); }

  // The next byte (0..255) without taking it, or kEnd.
  int Peek() {
    if (begin_ == end_ && !Fill(1)) return kEnd;
    return static_cast<unsigned char>(buffer_[begin_]);
  }
  int Get() {
    int byte = Peek();
    if (byte != kEnd) ++begin_;
    return byte;
  }
  // Takes the bytes from here up to the first of `stops`, or to the end of
  // what is buffered (then maybe empty though the input goes on: Get reads
  // further). The bytes stay valid until the next call.
  std::string_view TakeRun(const ByteStops& stops) {
    const char* from = buffer_.get() + begin_;
    const std::size_t length = RunLength(from, end_ - begin_, stops);
    begin_ += length;
    return {from, length};
  }
  // Takes the bytes from here for which `keep(byte)` holds, up to the end of
  // what is buffered; a view like TakeRun's.
  template <class Keep>
  std::string_view TakeWhile(Keep keep) {
    const char* from = buffer_.get() + begin_;
    std::size_t length = 0;
    while (begin_ + length < end_ && keep(static_cast<unsigned char>(from[length]))) ++length;
    begin_ += length;
    return {from, length};
  }
  // Up to `most` of the bytes from here that are already buffered, without
  // reading more; takes nothing.
  std::string_view Ahead(std::size_t most) const {
    return {buffer_.get() + begin_, std::min(most, end_ - begin_)};
  }
  // Takes `count` bytes, no more than Ahead gave; a view like TakeRun's.
  std::string_view Take(std::size_t count) {
    const char* from = buffer_.get() + begin_;
    begin_ += count;
    return {from, count};
  }
  // How many bytes are read ahead into the buffer and not yet taken.
  std::size_t Buffered() const { return end_ - begin_; }
  // How many bytes of the input have been taken, from its start.
  std::size_t Taken() const { return moved_ + begin_; }
  // Takes the next byte, as a view like TakeRun's; empty at the end.
  std::string_view TakeByte() {
    if (Peek() == kEnd) return {};
    return {buffer_.get() + begin_++, 1};
  }
  // Takes `prefix` when the input continues with all of it.
  bool SkipPrefix(std::string_view prefix);
  // Whether the input continues with all of `prefix`; takes nothing.
  bool StartsWith(std::string_view prefix);
  // The bytes from here to the next LF (not included), or to the end, at
  // most `most` of them; takes nothing. Valid until the next call.
  std::string_view PeekLine(std::size_t most);

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  // Reads until at least `count` bytes are buffered; false if the input ends
  // first.
  bool Fill(std::size_t count);

  ByteSource& source_;
  std::function<void()> beforeFill_;
  std::unique_ptr<char[]> buffer_;  // not cleared: only filled bytes are read
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t moved_ = 0;  // bytes taken before the buffer's start
  bool ended_ = false;
};

}  // namespace quav
