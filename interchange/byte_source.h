#pragma once
// Where a reader's bytes come from: a file, a pipe, a string in a test
// (tests/support/string_source.h). The readers pull from it a buffer at a
// time, so no input is ever held whole.

#include <cstddef>

namespace quav {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`; 0 only at the end of the input.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

}  // namespace quav
