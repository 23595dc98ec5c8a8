#include "phone.h"

#include <algorithm>
#include <array>

#include "email.h"

namespace ap {

namespace {

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The markers of an extension, longest first, in lower case.
constexpr std::array<TextView, 8> kExtensionMarkers = {u"доб.", u"доб", u"ext.", u"ext", u"вн.", u"x", u"х", u"#"};

// Whether an extension starts at `at`: a marker, then 1 to 6 digits and no
// more, with blanks and brackets around allowed.
bool ExtensionAt(TextView value, std::size_t at) {
  const auto skip = [&value](std::size_t i) {
    while (i < value.size() && (IsBlank(value[i]) || value[i] == u'(' || value[i] == u')')) ++i;
    return i;
  };
  std::size_t i = skip(at);
  const auto marker = std::find_if(kExtensionMarkers.begin(), kExtensionMarkers.end(), [&](TextView m) {
    return value.size() - i >= m.size() &&
           std::equal(m.begin(), m.end(), value.begin() + static_cast<std::ptrdiff_t>(i),
                      [](char16_t a, char16_t b) { return a == LowerEmailUnit(b); });
  });
  if (marker == kExtensionMarkers.end()) return false;
  i = skip(i + marker->size());
  std::size_t digits = 0;
  while (i < value.size() && IsDigit(value[i])) ++i, ++digits;
  return digits >= 1 && digits <= 6;
}

}  // namespace

bool NormalizePhoneInto(TextView value, PhoneDigits& out) {
  // Room for one digit more than fits, so that a twelfth digit is noticed.
  std::array<char16_t, 12> digits;
  std::size_t count = 0;
  bool plus = false;  // before the first digit
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char16_t c = value[i];
    if (IsDigit(c)) {
      if (count == digits.size()) return false;
      digits[count++] = c;
      continue;
    }
    // An extension right after the number's 10th or 11th digit ends it.
    if ((count == 10 || count == 11) && IsDigit(value[i - 1]) && ExtensionAt(value, i)) break;
    plus = plus || (c == u'+' && count == 0);
  }

  const auto* first = digits.begin();
  if (count == 10 && !plus) {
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

bool IsScientificNumber(TextView value) {
  value = TrimBlanks(value);
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < value.size() && IsDigit(value[i])) ++i;
    return i > from;
  };
  const auto sign = [&] {
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) ++i;
  };
  sign();
  if (!digits()) return false;
  if (i < value.size() && (value[i] == u',' || value[i] == u'.')) {
    ++i;
    if (!digits()) return false;
  }
  if (i >= value.size() || (value[i] != u'E' && value[i] != u'e' && value[i] != u'Е' && value[i] != u'е')) return false;
  ++i;
  sign();
  return digits() && i == value.size();
}

bool LooksLikePhone(TextView value) {
  PhoneDigits normalised;
  if (!NormalizePhoneInto(value, normalised)) return false;
  std::size_t digits = 0;
  char16_t first = 0;
  bool separated = false;  // a blank, bracket or dash stands between two digits
  bool pending = false;    // one has come since the last digit
  for (const char16_t c : value) {
    if (IsDigit(c)) {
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
