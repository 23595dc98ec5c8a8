#include "phone.h"

#include <algorithm>

namespace ap {

bool NormalizePhoneInto(TextView value, PhoneDigits& out) {
  // Room for one digit more than fits, so that a twelfth digit is noticed.
  std::array<char16_t, 12> digits;
  std::size_t count = 0;
  for (const char16_t c : value) {
    if (c < u'0' || c > u'9') continue;
    if (count == digits.size()) return false;
    digits[count++] = c;
  }

  const auto* first = digits.begin();
  if (count == 10) {
    out[0] = u'7';
    std::copy(first, first + 10, out.begin() + 1);
    return true;
  }
  if (count == 11 && (digits[0] == u'7' || digits[0] == u'8')) {
    out[0] = u'7';
    std::copy(first + 1, first + 11, out.begin() + 1);
    return true;
  }
  return false;
}

Text NormalizePhone(TextView value) {
  PhoneDigits digits;
  if (!NormalizePhoneInto(value, digits)) return {};
  return Text(digits.begin(), digits.end());
}

bool LooksLikePhone(TextView value) {
  PhoneDigits normalised;
  if (!NormalizePhoneInto(value, normalised)) return false;
  std::size_t digits = 0;
  char16_t first = 0;
  bool separated = false;  // a blank, bracket or dash stands between two digits
  bool pending = false;    // one has come since the last digit
  for (const char16_t c : value) {
    if (c >= u'0' && c <= u'9') {
      if (digits++ == 0) first = c;
      separated = separated || pending;
      pending = false;
      continue;
    }
    const bool separator = c == u' ' || c == u'\u00A0' || c == u'(' || c == u')' || c == u'-';
    if (!separator && c != u'+' && c != u'.') return false;
    pending = pending || (separator && digits > 0);
  }
  return digits == 11 || (digits == 10 && first == u'9') || separated;
}

}  // namespace ap
