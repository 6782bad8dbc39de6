/*
 * Copies the smallest of the request, the chunk and what is left, then moves the view on, so a
 * used-up string gives 0.
 */
#include "tests/support/string_source.h"

#include <algorithm>

namespace quav {

std::size_t StringSource::Read(char* buffer, std::size_t size) {
  std::size_t count = std::min({size, chunk_, text_.size()});
  std::copy_n(text_.data(), count, buffer);
  text_.remove_prefix(count);
  return count;
}

}  // namespace quav
