// E-mail addresses in the form the upload takes: lower-cased, without the
// blanks around them, and only when the service can match them. The rules
// read UTF-16 units and UTF-8 bytes alike (code_points.h).
#pragma once

#include <algorithm>
#include <string_view>

#include "code_points.h"
#include "text.h"

namespace ap {

// Latin, Latin-1 and Cyrillic capitals made small, as the service expects an
// address (its SHA-256 is that of the lower-cased text): A–Z, À–Þ but ×,
// А–Я, Ѐ–Џ. Every other character stays; it touches neither quotes nor
// separators. In UTF-8 each of these and its small letter take as many bytes.
constexpr char32_t LowerEmailUnit(char32_t c) {
  if (c < 0x00C0) return (c >= u'A' && c <= u'Z') ? c + 0x20 : c;
  if ((c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) || (c >= 0x0410 && c <= 0x042F)) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

// The blanks that surround and separate addresses: spaces, tabs, line breaks
// and the other control characters, and every Unicode blank.
constexpr bool IsBlank(char32_t c) {
  return c <= u' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// How many units the blank at `i` takes, or 0 when none starts there.
template <typename Unit>
std::size_t BlankAt(std::basic_string_view<Unit> text, std::size_t i) {
  const auto c = UnitValue(text[i]);
  if (c <= u' ') return 1;
  if (c < 0x80) return 0;  // the most frequent case: neither blank nor anything to decode
  // A UTF-8 byte below 0xC2 is a later byte of a character, or starts none
  // past U+007F: no blank starts there.
  if (sizeof(Unit) == 1 && c < 0xC2) return 0;
  const CodePoint at = CodePointAt(text, i);
  return IsBlank(at.value) ? at.size : 0;
}

// How many units the blank that ends before `end` takes, or 0.
template <typename Unit>
std::size_t BlankBefore(std::basic_string_view<Unit> text, std::size_t end) {
  const auto c = UnitValue(text[end - 1]);
  if (c <= u' ') return 1;
  if (c < 0x80) return 0;
  const CodePoint at = CodePointBefore(text, end);
  return IsBlank(at.value) ? at.size : 0;
}

namespace detail {

// LowerEmailAt past ASCII, kept out of line so that the ASCII case stays small.
template <typename Unit>
[[gnu::noinline]] std::size_t LowerEmailPastAscii(std::basic_string_view<Unit> text, std::size_t i, Unit* out) {
  const CodePoint at = CodePointAt(text, i);
  const char32_t lower = LowerEmailUnit(at.value);
  if (lower == at.value) {
    std::copy(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(i + at.size), out);
  } else {
    PutCodePoint(lower, at.size, out);
  }
  return at.size;
}

}  // namespace detail

// Writes the character at `i` lower-cased as an address is (LowerEmailUnit)
// to `out`; returns how many units it takes, in the text and at `out` alike.
template <typename Unit>
inline std::size_t LowerEmailAt(std::basic_string_view<Unit> text, std::size_t i, Unit* out) {
  const auto c = UnitValue(text[i]);
  if (c >= 0x80) return detail::LowerEmailPastAscii(text, i, out);
  *out = static_cast<Unit>(LowerEmailUnit(c));
  return 1;
}

// How many units of `text` from `i` on spell `word` (given in small letters)
// in any letter case, or 0 when they do not.
template <typename Unit>
std::size_t LoweredWordAt(std::basic_string_view<Unit> text, std::size_t i, std::u16string_view word) {
  const std::size_t start = i;
  for (const char16_t w : word) {
    if (i >= text.size()) return 0;
    const CodePoint at = CodePointAt(text, i);
    if (LowerEmailUnit(at.value) != w) return 0;
    i += at.size;
  }
  return i - start;
}

// Without the blanks at both ends.
TextView TrimBlanks(TextView text);
std::string_view TrimBlanks(std::string_view text);

// The address of a value as a mail program may write it: without a leading
// "mailto:" (in any letter case), and without the blanks, quotes and
// brackets around it.
TextView AddressOf(TextView value);
std::string_view AddressOf(std::string_view value);

// Whether an address, lower-cased and trimmed, is one the service can match:
// exactly one "@", something before it, and after it a domain that holds a
// dot and neither starts nor ends with one; no quote, bracket, "," or ";"
// inside.
bool IsValidEmail(TextView email);
bool IsValidEmail(std::string_view email);

}  // namespace ap
