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

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The strict UTF-8 sequence that starts with a byte above 0x7F: no overlong
// forms, no surrogates, nothing above U+10FFFF. Its length is 0 when there
// is none, with the byte at fault and why.
struct Utf8Sequence {
  std::size_t length = 0;
  char32_t cp = 0;
  std::size_t faultAt = 0;
  const char* fault = nullptr;
};

inline Utf8Sequence ReadUtf8Sequence(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  Utf8Sequence sequence;
  std::size_t length = 0;
  unsigned char min = 0x80, max = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, sequence.cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, sequence.cp = lead & 0x0F;
    if (lead == 0xE0) min = 0xA0;
    if (lead == 0xED) max = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, sequence.cp = lead & 0x07;
    if (lead == 0xF0) min = 0x90;
    if (lead == 0xF4) max = 0x8F;
  } else {
    return {.faultAt = i, .fault = "cannot start a UTF-8 character"};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= bytes.size()) return {.faultAt = i, .fault = "starts a UTF-8 character that the input cuts short"};
    const auto next = static_cast<unsigned char>(bytes[i + k]);
    const unsigned char lo = k == 1 ? min : 0x80, hi = k == 1 ? max : 0xBF;
    if (next < lo || next > hi) return {.faultAt = i + k, .fault = "is not valid inside a UTF-8 character"};
    sequence.cp = sequence.cp << 6 | (next & 0x3F);
  }
  sequence.length = length;
  return sequence;
}

// The character that starts at `i`. A byte that starts no valid UTF-8
// sequence is one U+FFFD (the converter checks its input before, so this
// only keeps a damaged text from being read past its end).
inline CodePoint CodePointAt(std::u16string_view text, std::size_t i) { return {text[i], 1}; }

inline CodePoint CodePointAt(std::string_view text, std::size_t i) {
  const unsigned char c = UnitValue(text[i]);
  if (c < 0x80) return {c, 1};
  const Utf8Sequence sequence = ReadUtf8Sequence(text, i);
  return sequence.length > 0 ? CodePoint{sequence.cp, sequence.length} : CodePoint{kReplacement, 1};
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
