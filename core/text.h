// Text as the conversion sees it: UTF-16 code units, and ordered lists of texts.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "scan.h"

namespace ap {

using Text = std::u16string;
using TextView = std::u16string_view;
using StringList = std::vector<Text>;

inline constexpr char16_t kNul = 0;
inline constexpr char16_t kTab = u'\t';
inline constexpr char16_t kLf = u'\n';
inline constexpr char16_t kCr = u'\r';
inline constexpr char16_t kQuote = u'"';
inline constexpr char16_t kComma = u',';
inline constexpr char16_t kSemicolon = u';';

// Latin capitals A to Z made small; every other code unit as it is.
constexpr char16_t LowerLatin(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c; }

// Whether two names are the same in any letter case of A to Z (the names of
// package parts, of compound-file streams, of HTML elements); bytes and code
// units alike.
template <typename A, typename B>
constexpr bool SameIgnoringLatinCase(std::basic_string_view<A> a, std::basic_string_view<B> b) {
  const auto unit = [](auto c) { return static_cast<char16_t>(static_cast<std::make_unsigned_t<decltype(c)>>(c)); };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerLatin(unit(a[i])) != LowerLatin(unit(b[i]))) return false;
  }
  return true;
}

// Without the spaces and control characters (U+0000 to U+0020) at both ends.
constexpr TextView Trim(TextView text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return text.substr(begin, end - begin);
}

// Everything before the first NUL; the splitting rules ignore the rest.
template <typename Unit>
std::basic_string_view<Unit> BeforeFirstNul(std::basic_string_view<Unit> text) {
  return text.substr(0, scan::Find<Unit>(text, 0, 0));
}
inline TextView BeforeFirstNul(TextView text) { return BeforeFirstNul<char16_t>(text); }

}  // namespace ap
