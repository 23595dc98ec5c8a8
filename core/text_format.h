// Builds message texts from literal pieces, texts and integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "text.h"
#include "utf8.h"

namespace ap {

// Decimal, with a leading minus when negative; no grouping, no padding; in
// UTF-16 text or in UTF-8 bytes alike.
template <typename String>
void AppendDecimal(String& out, std::int64_t value) {
  using Unit = typename String::value_type;
  Unit digits[21];
  Unit* first = digits + sizeof digits / sizeof digits[0];
  // Work on the magnitude as unsigned so that the most negative value is safe.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  do {
    *--first = static_cast<Unit>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = static_cast<Unit>('-');
  out.append(first, digits + sizeof digits / sizeof digits[0]);  // one append: a big table logs millions of numbers
}

namespace detail {
inline void AppendPiece(Text& out, TextView piece) { out += piece; }
// Into UTF-8: a narrow literal as it stands (this source is UTF-8), a text encoded.
inline void AppendPiece(std::string& out, std::string_view piece) { out += piece; }
inline void AppendPiece(std::string& out, TextView piece) { AppendUtf8(piece, out); }
template <typename String, typename Integer>
  requires std::is_integral_v<Integer>
void AppendPiece(String& out, Integer value) {
  AppendDecimal(out, static_cast<std::int64_t>(value));
}
}  // namespace detail

// Text (or, into a std::string, UTF-8 bytes) made of literal pieces, texts
// and integers.
template <typename String, typename... Pieces>
void AppendAll(String& out, const Pieces&... pieces) {
  (detail::AppendPiece(out, pieces), ...);
}

template <typename... Pieces>
Text Concat(const Pieces&... pieces) {
  Text out;
  AppendAll(out, pieces...);
  return out;
}

}  // namespace ap
