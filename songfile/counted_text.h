#pragma once
// A counted text of fixed capacity: a length byte and exactly Capacity
// character bytes. Assigning a longer text cuts it without notice. Bytes after
// the length are kept as read, so a record copied through it stays byte-exact.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quav {

template <std::size_t Capacity>
class CountedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  void Assign(std::string_view text) {
    length_ = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
    // Only the bytes after the text are zeroed: each byte is written once.
    const auto end = std::copy_n(text.begin(), length_, chars_.begin());
    std::fill(end, chars_.end(), std::uint8_t{0});
  }
  std::size_t Length() const { return length_; }
  std::string_view View() const { return {reinterpret_cast<const char*>(chars_.data()), length_}; }
  std::array<std::uint8_t, Capacity>& Chars() { return chars_; }
  const std::array<std::uint8_t, Capacity>& Chars() const { return chars_; }
  // Sets the length from a stored length byte, clamped to the capacity so no
  // file content can make a reader go outside the field.
  void SetStoredLength(std::uint8_t length) {
    length_ = static_cast<std::uint8_t>(std::min<std::size_t>(length, Capacity));
  }

  friend bool operator==(const CountedText&, const CountedText&) = default;

 private:
  std::uint8_t length_ = 0;
  std::array<std::uint8_t, Capacity> chars_{};
};

}  // namespace quav
