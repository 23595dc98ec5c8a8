// Fast searches for code units, four at a time in a 64-bit word. Lines and
// cells are scanned several times over; these keep each pass cheap without
// anything beyond the standard library.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ap::scan {

inline constexpr bool kWordwise = std::endian::native == std::endian::little;
inline constexpr std::uint64_t kLowBits = 0x7FFF7FFF7FFF7FFFull;

inline std::uint64_t Load4(const char16_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline constexpr std::uint64_t Broadcast(char16_t c) { return 0x0001000100010001ull * c; }

// The top bit of each 16-bit lane that equals `pattern`'s lane, and no other bit.
inline std::uint64_t EqualLanes(std::uint64_t word, std::uint64_t pattern) {
  const std::uint64_t x = word ^ pattern;
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// How many lanes EqualLanes marked (a multiply sums the four lanes into the top one;
// std::popcount would be a library call on the baseline x86-64).
inline std::size_t CountLanes(std::uint64_t lanes) {
  return static_cast<std::size_t>(((lanes >> 15) * Broadcast(1)) >> 48);
}

inline std::size_t FirstLane(std::uint64_t lanes) { return static_cast<std::size_t>(std::countr_zero(lanes)) / 16; }

// The position of the first `a` or `b` at or after `from`, or text.size().
inline std::size_t FindEither(std::u16string_view text, std::size_t from, char16_t a, char16_t b) {
  const char16_t* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = from;
  if constexpr (kWordwise) {
    const std::uint64_t pa = Broadcast(a), pb = Broadcast(b);
    for (; i + 4 <= size; i += 4) {
      const std::uint64_t word = Load4(data + i);
      if (const std::uint64_t hits = EqualLanes(word, pa) | EqualLanes(word, pb)) return i + FirstLane(hits);
    }
  }
  for (; i < size; ++i) {
    if (data[i] == a || data[i] == b) return i;
  }
  return size;
}

inline std::size_t Find(std::u16string_view text, std::size_t from, char16_t c) { return FindEither(text, from, c, c); }

}  // namespace ap::scan
