#pragma once
// A ByteSource over a string, for feeding the readers test input.

#include <cstddef>
#include <string_view>

#include "interchange/byte_source.h"

namespace quav {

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
