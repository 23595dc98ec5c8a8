#include "phone.h"

#include <algorithm>
#include <array>

#include "email.h"

namespace ap {

namespace {

template <typename Unit>
constexpr bool IsDigit(Unit c) { return c >= '0' && c <= '9'; }

// The markers of an extension, longest first, in lower case.
constexpr std::array<TextView, 8> kExtensionMarkers = {u"доб.", u"доб", u"ext.", u"ext", u"вн.", u"x", u"х", u"#"};

// Whether an extension starts at `at`: a marker, then 1 to 6 digits and no
// more, with blanks and brackets around allowed.
template <typename Unit>
bool ExtensionAt(std::basic_string_view<Unit> value, std::size_t at) {
  const auto skip = [&value](std::size_t i) {
    while (i < value.size()) {
      if (value[i] == '(' || value[i] == ')') {
        ++i;
      } else if (const std::size_t blank = BlankAt(value, i)) {
        i += blank;
      } else {
        break;
      }
    }
    return i;
  };
  std::size_t i = skip(at);
  std::size_t marker = 0;
  for (const TextView m : kExtensionMarkers) {
    if ((marker = LoweredWordAt(value, i, m)) > 0) break;
  }
  if (marker == 0) return false;
  i = skip(i + marker);
  std::size_t digits = 0;
  while (i < value.size() && IsDigit(value[i])) ++i, ++digits;
  return digits >= 1 && digits <= 6;
}

template <typename Unit>
bool NormalizeInto(std::basic_string_view<Unit> value, BasicPhoneDigits<Unit>& out) {
  // Room for one digit more than fits, so that a twelfth digit is noticed.
  std::array<Unit, 12> digits;
  std::size_t count = 0;
  bool plus = false;  // before the first digit
  for (std::size_t i = 0; i < value.size(); ++i) {
    const Unit c = value[i];
    if (IsDigit(c)) {
      if (count == digits.size()) return false;
      digits[count++] = c;
      continue;
    }
    // An extension right after the number's 10th or 11th digit ends it.
    if ((count == 10 || count == 11) && IsDigit(value[i - 1]) && ExtensionAt(value, i)) break;
    plus = plus || (c == '+' && count == 0);
  }

  const auto* first = digits.begin();
  if (count == 10 && !plus) {
    out[0] = '7';
    std::copy(first, first + 10, out.begin() + 1);
    return true;
  }
  if (count == 11 && (digits[0] == '7' || digits[0] == '8')) {
    out[0] = '7';
    std::copy(first + 1, first + 11, out.begin() + 1);
    return true;
  }
  return false;
}

template <typename Unit>
bool IsScientific(std::basic_string_view<Unit> value) {
  value = TrimBlanks(value);
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < value.size() && IsDigit(value[i])) ++i;
    return i > from;
  };
  const auto sign = [&] {
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) ++i;
  };
  sign();
  if (!digits()) return false;
  if (i < value.size() && (value[i] == ',' || value[i] == '.')) {
    ++i;
    if (!digits()) return false;
  }
  if (i >= value.size()) return false;
  const CodePoint e = CodePointAt(value, i);  // a Latin or a Cyrillic E
  if (e.value != u'E' && e.value != u'e' && e.value != u'Е' && e.value != u'е') return false;
  i += e.size;
  sign();
  return digits() && i == value.size();
}

}  // namespace

bool NormalizePhoneInto(TextView value, PhoneDigits& out) { return NormalizeInto(value, out); }
bool NormalizePhoneInto(std::string_view value, BasicPhoneDigits<char>& out) { return NormalizeInto(value, out); }

Text NormalizePhone(TextView value) {
  PhoneDigits digits;
  if (!NormalizePhoneInto(value, digits)) return {};
  return Text(digits.begin(), digits.end());
}

bool IsScientificNumber(TextView value) { return IsScientific(value); }
bool IsScientificNumber(std::string_view value) { return IsScientific(value); }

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
