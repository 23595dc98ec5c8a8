// Builds message texts from literal pieces, texts and integers.
#pragma once

#include <cstdint>
#include <type_traits>

#include "text.h"

namespace ap {

// Decimal, with a leading minus when negative; no grouping, no padding.
inline void AppendDecimal(Text& out, std::int64_t value) {
  char16_t digits[20];
  int count = 0;
  // Work on the magnitude as unsigned so that the most negative value is safe.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) out += u'-';
  while (count > 0) out += digits[--count];
}

namespace detail {
inline void AppendPiece(Text& out, TextView piece) { out += piece; }
template <typename Integer>
  requires std::is_integral_v<Integer>
void AppendPiece(Text& out, Integer value) {
  AppendDecimal(out, static_cast<std::int64_t>(value));
}
}  // namespace detail

template <typename... Pieces>
void AppendAll(Text& out, const Pieces&... pieces) {
  (detail::AppendPiece(out, pieces), ...);
}

template <typename... Pieces>
Text Concat(const Pieces&... pieces) {
  Text out;
  AppendAll(out, pieces...);
  return out;
}

}  // namespace ap
