// Fast searches for code units, several at a time: sixteen bytes in an SSE2
// register where there is one, else four UTF-16 units or eight bytes in a
// 64-bit word. Lines and cells are scanned several times over; these keep
// each pass cheap.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ap::scan {

inline constexpr bool kWordwise = std::endian::native == std::endian::little;

template <typename Unit>
struct Lanes {
  static constexpr int kBits = 8 * sizeof(Unit);
  static constexpr std::size_t kPerWord = 8 / sizeof(Unit);
  static constexpr std::uint64_t kOnes = ~std::uint64_t{0} / ((std::uint64_t{1} << kBits) - 1);
  static constexpr std::uint64_t kLowBits = kOnes * ((std::uint64_t{1} << (kBits - 1)) - 1);

  static std::uint64_t Load(const Unit* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  static constexpr std::uint64_t Broadcast(Unit c) { return kOnes * static_cast<std::make_unsigned_t<Unit>>(c); }

  // The top bit of each lane that equals `pattern`'s lane, and no other bit.
  static std::uint64_t Equal(std::uint64_t word, std::uint64_t pattern) {
    const std::uint64_t x = word ^ pattern;
    return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
  }
  // How many lanes Equal marked: a multiply sums the lanes into the top one
  // (std::popcount would be a library call on the baseline x86-64).
  static std::size_t Count(std::uint64_t marked) {
    return static_cast<std::size_t>(((marked >> (kBits - 1)) * kOnes) >> (64 - kBits));
  }
  static std::size_t First(std::uint64_t marked) { return static_cast<std::size_t>(std::countr_zero(marked)) / kBits; }
};

#if defined(__SSE2__)
// Sixteen bytes at a time where the processor has SSE2, as every x86-64 one does.
template <typename Unit>
__m128i EqualLanes(__m128i block, Unit c) {
  if constexpr (sizeof(Unit) == 1) {
    return _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(c)));
  } else {
    return _mm_cmpeq_epi16(block, _mm_set1_epi16(static_cast<short>(c)));
  }
}
#endif

// The position of the first of `units` at or after `from`, or text.size().
template <typename Unit, typename... Units>
std::size_t FindAnyOf(std::basic_string_view<Unit> text, std::size_t from, Units... units) {
  using L = Lanes<Unit>;
  const Unit* const data = text.data();
  const std::size_t size = text.size();
  std::size_t i = from;
#if defined(__SSE2__)
  constexpr std::size_t kPerBlock = 16 / sizeof(Unit);
  for (; i + kPerBlock <= size; i += kPerBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, EqualLanes(block, static_cast<Unit>(units)))), ...);
    if (const int mask = _mm_movemask_epi8(hits)) {
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask))) / sizeof(Unit);
    }
  }
#endif
  if constexpr (kWordwise) {
    for (; i + L::kPerWord <= size; i += L::kPerWord) {
      const std::uint64_t word = L::Load(data + i);
      if (const std::uint64_t hits = (L::Equal(word, L::Broadcast(static_cast<Unit>(units))) | ...)) {
        return i + L::First(hits);
      }
    }
  }
  for (; i < size; ++i) {
    if (((data[i] == static_cast<Unit>(units)) || ...)) return i;
  }
  return size;
}

// The position of the first `a` or `b` at or after `from`, or text.size().
template <typename Unit>
std::size_t FindEither(std::basic_string_view<Unit> text, std::size_t from, Unit a, Unit b) {
  return FindAnyOf(text, from, a, b);
}

template <typename Unit>
std::size_t Find(std::basic_string_view<Unit> text, std::size_t from, Unit c) {
  return FindEither(text, from, c, c);
}

}  // namespace ap::scan
