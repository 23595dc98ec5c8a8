/*
 * Reduces a phone number to its ASCII digits and writes them with a leading 7, judging by their
 * count and first digit.
 */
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
  // A leading 8 becomes 7: 8 (912) 345-67-89 gives 79123456789.
  if (count == 11 && (digits[0] == u'7' || digits[0] == u'8')) {
    out[0] = u'7';
    std::copy(first + 1, first + 11, out.begin() + 1);
    return true;
  }
  // As at the early return, `out` is still untouched.
  return false;
}

Text NormalizePhone(TextView value) {
  PhoneDigits digits;
  if (!NormalizePhoneInto(value, digits)) return {};
  return Text(digits.begin(), digits.end());
}

}  // namespace ap
