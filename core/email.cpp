#include "email.h"

#include <algorithm>

namespace ap {

TextView TrimBlanks(TextView text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

namespace {

// What mail programs and people wrap an address in: "<a@b.ru>", "(a@b.ru)",
// "\"a@b.ru\"", a cell cut after its "<".
constexpr bool IsWrapping(char16_t c) {
  return c == u'<' || c == u'>' || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'"' || c == u'\'';
}

TextView WithoutWrapping(TextView value) {
  while (!value.empty() && (IsWrapping(value.front()) || IsBlank(value.front()))) value.remove_prefix(1);
  while (!value.empty() && (IsWrapping(value.back()) || IsBlank(value.back()))) value.remove_suffix(1);
  return value;
}

}  // namespace

TextView AddressOf(TextView value) {
  value = WithoutWrapping(value);
  constexpr TextView kMailto = u"mailto:";
  if (value.size() >= kMailto.size() &&
      std::equal(kMailto.begin(), kMailto.end(), value.begin(), [](char16_t m, char16_t c) { return LowerEmailUnit(c) == m; })) {
    value = WithoutWrapping(value.substr(kMailto.size()));
  }
  return value;
}

bool IsValidEmail(TextView email) {
  // One pass: exactly one "@", something before it, a dot after it, and no
  // quote, bracket, "," or ";" anywhere (what is left of a name or a list).
  std::size_t at = TextView::npos;
  bool dot = false;
  for (std::size_t i = 0; i < email.size(); ++i) {
    const char16_t c = email[i];
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c >= 0x80 || c == u'-' || c == u'_';
    if (plain) continue;  // most units
    if (c == u'@') {
      if (at != TextView::npos) return false;
      at = i;
    } else if (c == u'.') {
      dot = dot || at != TextView::npos;
    } else if ((IsWrapping(c) && c != u'\'') || c == u',' || c == u';') {
      return false;
    }
  }
  if (at == 0 || at == TextView::npos || !dot) return false;
  return at + 1 < email.size() && email[at + 1] != u'.' && email.back() != u'.';
}

}  // namespace ap
