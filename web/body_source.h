#pragma once
// A request's body as the import readers' input: the whole body has arrived
// before the handler runs, so it is handed over from memory.

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "interchange/byte_source.h"

namespace quav {

class BodySource final : public ByteSource {
 public:
  explicit BodySource(std::string_view body) : rest_(body) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, rest_.size());
    std::copy_n(rest_.data(), count, buffer);
    rest_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view rest_;
};

}  // namespace quav
