#pragma once
// Sixteen bytes at a time, in the compiler's vector code for the machine (or
// plain code where it has none): how the readers and writers pass over runs
// of ordinary text instead of a byte at a time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quav {

using ByteBlock = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t kBlockBytes = sizeof(ByteBlock);

// A scalar added to a vector is every lane: one broadcast, even when `byte`
// is known only at run time (a loop over the lanes is not).
inline ByteBlock FilledBlock(unsigned char byte) { return ByteBlock{} + byte; }

inline ByteBlock LoadBlock(const char* from) {
  ByteBlock block;
  std::memcpy(&block, from, kBlockBytes);
  return block;
}

#if defined(__SSE2__)
// The top bit of each byte of a comparison's result (whose lanes are all ones
// or all zeros), as the bits of an integer: one instruction, where testing
// the block as two words takes two moves and a test each.
template <class Lanes>
unsigned LaneBits(Lanes lanes) {
  using CharBlock = char __attribute__((vector_size(16)));
  return static_cast<unsigned>(__builtin_ia32_pmovmskb128(reinterpret_cast<CharBlock>(lanes)));
}
#endif

// Whether any lane of a comparison's result is set.
template <class Lanes>
bool AnyLane(Lanes lanes) {
  static_assert(sizeof lanes == 2 * sizeof(std::uint64_t));
#if defined(__SSE2__)
  return LaneBits(lanes) != 0;
#else
  std::uint64_t halves[2];
  std::memcpy(halves, &lanes, sizeof halves);
  return (halves[0] | halves[1]) != 0;
#endif
}

// The first lane of a comparison's result that is set, kBlockBytes if none.
template <class Lanes>
std::size_t FirstLane(Lanes lanes) {
  static_assert(sizeof lanes == 2 * sizeof(std::uint64_t));
#if defined(__SSE2__)
  // The bit past the sixteen lanes stands for none.
  return static_cast<std::size_t>(std::countr_zero(LaneBits(lanes) | (1u << kBlockBytes)));
#else
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    if (halves[0] != 0) return static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
    if (halves[1] != 0) return 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
    return kBlockBytes;
  } else {
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
      if (lanes[i] != 0) return i;
    }
    return kBlockBytes;
  }
#endif
}

// Where in [from, from + size) the first byte lies that `hits` (a ByteBlock
// -> comparison result) or, for fewer bytes than a block, `isHit` (one
// unsigned char -> bool) marks; `size` if none.
template <class Hits, class IsHit>
std::size_t FirstHit(const char* from, std::size_t size, Hits hits, IsHit isHit) {
  if (size < kBlockBytes) {
    for (std::size_t i = 0; i < size; ++i) {
      if (isHit(static_cast<unsigned char>(from[i]))) return i;
    }
    return size;
  }
  std::size_t at = 0;
  for (; size - at >= kBlockBytes; at += kBlockBytes) {
    const std::size_t lane = FirstLane(hits(LoadBlock(from + at)));
    if (lane != kBlockBytes) return at + lane;
  }
  if (at == size) return size;
  // The last bytes as one more block, overlapping the clear one before: its
  // first hit is among them, or it has none and the end is `size`.
  const std::size_t last = size - kBlockBytes;
  return last + FirstLane(hits(LoadBlock(from + last)));
}

// Bytes that end a run: looked up in a table a byte at a time, compared
// sixteen at a time as up to four values and everything below `below`.
struct ByteStops {
  bool table[256] = {};
  unsigned char equal[4] = {};
  unsigned char below = 0;
};

// `bytes` holds one to four stops.
constexpr ByteStops MakeByteStops(const char* bytes, std::size_t count, unsigned char below = 0) {
  ByteStops stops;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i < count ? i : 0]);
    stops.equal[i] = byte;
    stops.table[byte] = true;
  }
  for (unsigned c = 0; c < below; ++c) stops.table[c] = true;
  stops.below = below;
  return stops;
}

// How many bytes of [from, from + size) come before the first stop.
inline std::size_t RunLength(const char* from, std::size_t size, const ByteStops& stops) {
  const ByteBlock e0 = FilledBlock(stops.equal[0]), e1 = FilledBlock(stops.equal[1]);
  const ByteBlock e2 = FilledBlock(stops.equal[2]), e3 = FilledBlock(stops.equal[3]);
  const ByteBlock below = FilledBlock(stops.below);
  return FirstHit(
      from, size,
      [&](ByteBlock block) {
        return (block == e0) | (block == e1) | (block == e2) | (block == e3) | (block < below);
      },
      [&](unsigned char byte) { return stops.table[byte]; });
}

}  // namespace quav
