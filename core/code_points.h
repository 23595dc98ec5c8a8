// Characters of a text held as UTF-16 code units or as UTF-8 bytes, for the
// rules of values that look past ASCII (blanks, the letters an address is
// lower-cased in, Cyrillic words), so that each rule is written once for
// both. A UTF-16 unit is taken as the character it stands for (a surrogate
// stands for none of those the rules name); UTF-8 is decoded where a byte
// above 0x7F stands. Every character the rules treat specially is ASCII or
// lies in the Basic Multilingual Plane, and lower-casing keeps a UTF-8
// character's length, so positions and lengths stay those of the text.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

namespace ap {

// A unit as a number: UTF-16 units as they are, bytes from 0 to 255.
template <typename Unit>
constexpr std::make_unsigned_t<Unit> UnitValue(Unit c) {
  return static_cast<std::make_unsigned_t<Unit>>(c);
}

struct CodePoint {
  char32_t value;
  std::size_t size;  // in units of the text
};

inline constexpr char32_t kReplacement = 0xFFFD;

namespace detail {

// The low six bits of a continuation byte at `i`, or -1.
inline int ContinuationAt(std::string_view text, std::size_t i) {
  if (i >= text.size()) return -1;
  const unsigned char c = UnitValue(text[i]);
  return (c & 0xC0) == 0x80 ? c & 0x3F : -1;
}

}  // namespace detail

// The character that starts at `i`. A byte that starts no valid UTF-8
// sequence is one U+FFFD (the converter checks its input before, so this
// only keeps a damaged text from being read past its end).
inline CodePoint CodePointAt(std::u16string_view text, std::size_t i) { return {text[i], 1}; }

inline CodePoint CodePointAt(std::string_view text, std::size_t i) {
  const unsigned char c = UnitValue(text[i]);
  if (c < 0x80) return {c, 1};
  const int b1 = detail::ContinuationAt(text, i + 1);
  if (c >= 0xC2 && c < 0xE0 && b1 >= 0) return {static_cast<char32_t>((c & 0x1F) << 6 | b1), 2};
  const int b2 = detail::ContinuationAt(text, i + 2);
  if (c >= 0xE0 && c < 0xF0 && b1 >= 0 && b2 >= 0) {
    const auto value = static_cast<char32_t>((c & 0x0F) << 12 | b1 << 6 | b2);
    if (value >= 0x800 && (value < 0xD800 || value > 0xDFFF)) return {value, 3};
  }
  const int b3 = detail::ContinuationAt(text, i + 3);
  if (c >= 0xF0 && c < 0xF5 && b1 >= 0 && b2 >= 0 && b3 >= 0) {
    const auto value = static_cast<char32_t>((c & 0x07) << 18 | b1 << 12 | b2 << 6 | b3);
    if (value >= 0x10000 && value <= 0x10FFFF) return {value, 4};
  }
  return {kReplacement, 1};
}

// The character that ends just before `end` (> 0).
inline CodePoint CodePointBefore(std::u16string_view text, std::size_t end) { return {text[end - 1], 1}; }

inline CodePoint CodePointBefore(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (UnitValue(text[start]) & 0xC0) == 0x80) --start;
  const CodePoint at = CodePointAt(text, start);
  return start + at.size == end ? at : CodePoint{kReplacement, 1};
}

// How many bytes of UTF-8 a character takes.
constexpr std::size_t Utf8Size(char32_t value) {
  return value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
}

// Writes a character of `size` units (as CodePointAt measured it, or
// Utf8Size) at `out`.
constexpr void PutCodePoint(char32_t value, std::size_t, char16_t* out) { *out = static_cast<char16_t>(value); }

constexpr void PutCodePoint(char32_t value, std::size_t size, char* out) {
  switch (size) {
    case 1: out[0] = static_cast<char>(value); return;
    case 2:
      out[0] = static_cast<char>(0xC0 | value >> 6);
      out[1] = static_cast<char>(0x80 | (value & 0x3F));
      return;
    case 3:
      out[0] = static_cast<char>(0xE0 | value >> 12);
      out[1] = static_cast<char>(0x80 | (value >> 6 & 0x3F));
      out[2] = static_cast<char>(0x80 | (value & 0x3F));
      return;
    default:
      out[0] = static_cast<char>(0xF0 | value >> 18);
      out[1] = static_cast<char>(0x80 | (value >> 12 & 0x3F));
      out[2] = static_cast<char>(0x80 | (value >> 6 & 0x3F));
      out[3] = static_cast<char>(0x80 | (value & 0x3F));
      return;
  }
}

}  // namespace ap
