#pragma once
// Where a reader's bytes come from: a file, a pipe, a string in a test. The
// readers pull from it a buffer at a time, so no input is ever held whole.

#include <cstddef>
#include <string_view>

namespace quav {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`; 0 only at the end of the input.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// Bytes of a string, at most `chunk` a call (1 shows that a reader copes with
// input that arrives a byte at a time, as from a slow pipe).
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string_view text, std::size_t chunk = static_cast<std::size_t>(-1))
      : text_(text), chunk_(chunk == 0 ? 1 : chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::string_view text_;
  std::size_t chunk_;
};

}  // namespace quav
