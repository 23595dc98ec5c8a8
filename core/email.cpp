#include "email.h"

#include <algorithm>

namespace ap {

TextView TrimBlanks(TextView text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

TextView AddressOf(TextView value) {
  value = TrimBlanks(value);
  constexpr TextView kMailto = u"mailto:";
  if (value.size() >= kMailto.size() &&
      std::equal(kMailto.begin(), kMailto.end(), value.begin(), [](char16_t m, char16_t c) { return LowerEmailUnit(c) == m; })) {
    value = TrimBlanks(value.substr(kMailto.size()));
  }
  return value;
}

bool IsValidEmail(TextView email) {
  const std::size_t at = email.find(u'@');
  if (at == 0 || at == TextView::npos || email.find(u'@', at + 1) != TextView::npos) return false;
  const TextView domain = email.substr(at + 1);
  return domain.size() >= 3 && domain.front() != u'.' && domain.back() != u'.' && domain.find(u'.') != TextView::npos;
}

}  // namespace ap
