/*
 * Turns stored numbers, serial dates and ISO texts into cell text, appended to the caller's
 * buffer. A number format's id or code is reduced to a shape, which then tells how a serial is
 * written. Serials and ISO dates share one date-and-time writer. The functions that can refuse a
 * value check it before they append, so on false the buffer is unchanged.
 */
#include "sheet_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace ap {

namespace {

constexpr int kMaxDigits = 15;
constexpr double kSecondsPerDay = 86400;
// 31.12.9999, the last day a spreadsheet shows, as a 1900-based serial.
constexpr double kLastSerial = 2958465;

struct CivilDate {
  std::int64_t year;
  unsigned month, day;
};

// Days since 01.01.1970 to a proleptic Gregorian date (H. Hinnant's algorithm).
CivilDate FromDays(std::int64_t days) {
  // Counts from 1 March of year 0 instead, so that a leap day falls at the end of its year. Day 0
  // becomes 719468: era 4, day 135080 of it, year 369, day 306 of that year, shifted month 10,
  // which gives 01.01.1970.
  days += 719468;
  // Division truncates towards zero, so a negative count is moved down first to land in the era
  // below.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shifted = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  const unsigned month = shifted < 10 ? shifted + 3 : shifted - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  return {static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day};
}

std::int64_t ToDays(std::int64_t year, unsigned month, unsigned day) {
  year -= month <= 2;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

void AppendTwoDigits(unsigned value, Text& out) {
  out += static_cast<char16_t>(u'0' + value / 10 % 10);
  out += static_cast<char16_t>(u'0' + value % 10);
}

void AppendDate(const CivilDate& date, Text& out) {
  AppendTwoDigits(date.day, out);
  out += u'.';
  AppendTwoDigits(date.month, out);
  out += u'.';
  const auto year = static_cast<unsigned>(date.year);
  AppendTwoDigits(year / 100, out);
  AppendTwoDigits(year % 100, out);
}

void AppendTime(unsigned hours, unsigned minutes, Text& out) {
  // Hours past 99 are written in two parts, 123 as 1 and then 23, because the two-digit writer
  // would drop the hundreds.
  if (hours >= 100) {
    for (const char c : std::to_string(hours / 100)) out += static_cast<char16_t>(c);
  }
  AppendTwoDigits(hours % 100, out);
  out += u':';
  AppendTwoDigits(minutes, out);
}

// A date, and after it the time of day when the value has one: any second
// of the day but its first, shown to the minute.
void AppendDateAndTime(const CivilDate& date, unsigned secondOfDay, Text& out) {
  AppendDate(date, out);
  if (secondOfDay == 0) return;
  out += u' ';
  AppendTime(secondOfDay / 3600, secondOfDay / 60 % 60, out);
}

void AppendAscii(std::string_view ascii, Text& out) {
  for (const char c : ascii) out += static_cast<char16_t>(c);
}

// Digits and the decimal exponent of `value` printed with `digits`
// significant digits, or its shortest round-trip form when `digits` is 0.
struct Decimal {
  std::string digits;  // no leading or trailing zeros
  int exponent = 0;    // of the first digit
};

// Prints in scientific form and takes the text apart: 1234.5 gives 1.2345e+03, so digits 12345 and
// exponent 3.
Decimal ToDecimal(double value, int digits) {
  char buffer[64];
  const auto result = digits == 0 ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                                  : std::to_chars(buffer, buffer + sizeof buffer, value,
                                                  std::chars_format::scientific, digits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  Decimal decimal;
  for (const char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') decimal.digits += c;
  }
  // from_chars accepts a minus but no plus, so the plus is stepped over.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), decimal.exponent);
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  return decimal;
}

}  // namespace

void AppendGeneralNumber(double value, Text& out) {
  // Catches negative zero too, which would otherwise get a minus sign.
  if (value == 0 || !std::isfinite(value)) {
    out += u'0';
    return;
  }
  if (value < 0) out += u'-';
  const double magnitude = std::fabs(value);
  // Integers up to 15 digits, the phone numbers among them, print as they are.
  if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    AppendAscii(std::to_string(static_cast<std::uint64_t>(magnitude)), out);
    return;
  }
  Decimal decimal = ToDecimal(magnitude, 0);
  // 0.1 + 0.2 needs 17 digits to read back, so it is printed again with 15 and comes out as 0,3.
  // Rounding can raise the exponent, which is why the layout is chosen afterwards:
  // 999999999999999.9 becomes 1E+15.
  if (decimal.digits.size() > kMaxDigits) decimal = ToDecimal(magnitude, kMaxDigits);
  const int size = static_cast<int>(decimal.digits.size());
  // A view into decimal, so it is taken after the last assignment to it.
  const std::string_view digits = decimal.digits;
  if (decimal.exponent >= -4 && decimal.exponent < kMaxDigits) {
    if (decimal.exponent < 0) {
      out += u"0,";
      out.append(static_cast<std::size_t>(-decimal.exponent - 1), u'0');
      AppendAscii(digits, out);
    } else if (size <= decimal.exponent + 1) {
      // Whole numbers of this size returned earlier, so this is a fraction that rounding to 15
      // digits made whole; the zeros replace those ToDecimal stripped.
      AppendAscii(digits, out);
      out.append(static_cast<std::size_t>(decimal.exponent + 1 - size), u'0');
    } else {
      AppendAscii(digits.substr(0, static_cast<std::size_t>(decimal.exponent + 1)), out);
      out += u',';
      AppendAscii(digits.substr(static_cast<std::size_t>(decimal.exponent + 1)), out);
    }
    return;
  }
  AppendAscii(digits.substr(0, 1), out);
  if (size > 1) {
    out += u',';
    AppendAscii(digits.substr(1), out);
  }
  out += decimal.exponent < 0 ? u"E-" : u"E+";
  const int exponent = std::abs(decimal.exponent);
  if (exponent < 10) out += u'0';
  AppendAscii(std::to_string(exponent), out);
}

DateShape BuiltinFormatShape(unsigned id) {
  if (id >= 14 && id <= 17) return DateShape::Date;
  if (id >= 18 && id <= 21) return DateShape::Time;
  if (id == 22) return DateShape::Date;
  if (id == 45 || id == 47) return DateShape::Time;  // mm:ss, mmss.0
  if (id == 46) return DateShape::Duration;           // [h]:mm:ss
  return DateShape::None;
}

// The letter m decides nothing, as it may mean months or minutes; the letters around it tell. A
// date wins over elapsed time, and elapsed time over a plain time. So dd.mm.yyyy hh:mm is a Date,
// [h]:mm:ss a Duration and mm:ss a Time.
DateShape FormatCodeShape(std::string_view code) {
  bool date = false, time = false, elapsed = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      // Elapsed time is one letter repeated, as in [h] or [mm]; [Red] mixes letters and is passed
      // over.
      elapsed |= !inside.empty() && inside.find_first_not_of(inside.front()) == std::string_view::npos &&
                 std::string_view("hHmMsS").find(inside.front()) != std::string_view::npos;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown as it is, or stands for its width
    } else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') {
      date = true;
    } else if (c == 'h' || c == 'H' || c == 's' || c == 'S') {
      time = true;
    }
  }
  if (date) return DateShape::Date;
  if (elapsed) return DateShape::Duration;
  return time ? DateShape::Time : DateShape::None;
}

bool AppendSerialDate(double serial, bool date1904, DateShape shape, Text& out) {
  const double last = date1904 ? kLastSerial - 1462 : kLastSerial;
  // Written as a negation so that NaN, which fails both comparisons, is refused too. The upper
  // bound takes in the hours of the last day.
  if (!(serial >= 0 && serial < last + 1)) return false;
  // Rounding the whole serial to seconds before splitting it lets a carry reach the day: 1.999999
  // is 172799.9 seconds, so 172800, which is day 2 at midnight.
  const auto seconds = static_cast<std::int64_t>(std::llround(serial * kSecondsPerDay));
  const std::int64_t day = seconds / 86400;
  const auto secondOfDay = static_cast<unsigned>(seconds % 86400);
  if (shape == DateShape::Time) {
    AppendTime(secondOfDay / 3600, secondOfDay / 60 % 60, out);
    return true;
  }
  if (shape == DateShape::Duration) {
    AppendTime(static_cast<unsigned>(seconds / 3600), secondOfDay / 60 % 60, out);
    return true;
  }
  // A serial in the last half second of the last day has been rounded up to a day past the limit.
  if (day > static_cast<std::int64_t>(last)) return false;
  CivilDate date;
  if (date1904) {
    date = FromDays(ToDays(1904, 1, 1) + day);
  } else if (day == 0) {
    date = {1900, 1, 0};  // how Excel shows day 0
  } else if (day == 60) {
    date = {1900, 2, 29};  // Excel's day that never was, kept so that later days match its count
  } else {
    // Day 1 is 01.01.1900, counted from 31.12.1899; past the extra day 60 the base moves back one
    // day, so 61 is 01.03.1900.
    date = FromDays(ToDays(1899, 12, day < 60 ? 31 : 30) + day);
  }
  AppendDateAndTime(date, secondOfDay, out);
  return true;
}

namespace {

// The number of exactly `count` digits at `at`; -1 when there are none such.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Checked before a character is read, so callers may ask past the end of a short text.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool AppendIsoDate(std::string_view iso, Text& out) {
  const int year = Digits(iso, 0, 4), month = Digits(iso, 5, 2), day = Digits(iso, 8, 2);
  // The digits of the day are known to exist before iso[4] and iso[7] are read; a shorter text
  // fails earlier in the condition.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || iso[4] != '-' || iso[7] != '-') return false;
  int hours = 0, minutes = 0, seconds = 0;
  if (iso.size() > 10) {
    if (iso[10] != 'T' && iso[10] != ' ') return false;
    hours = Digits(iso, 11, 2);
    minutes = Digits(iso, 14, 2);
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || iso[13] != ':') return false;
    if (iso.size() > 16 && iso[16] == ':') {
      seconds = Digits(iso, 17, 2);
      if (seconds < 0 || seconds > 59) return false;
      // To the nearest second, as a serial is rounded.
      if (iso.size() > 20 && iso[19] == '.' && iso[20] >= '5' && iso[20] <= '9') ++seconds;
    }
  }
  CivilDate date{year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
  auto secondOfDay = static_cast<unsigned>(hours * 3600 + minutes * 60 + seconds);
  if (secondOfDay == 86400) {  // 23:59:59.5 and later: the next day's midnight
    date = FromDays(ToDays(year, date.month, date.day) + 1);
    secondOfDay = 0;
  }
  AppendDateAndTime(date, secondOfDay, out);
  return true;
}

bool AppendIsoTime(std::string_view iso, Text& out) {
  if (!iso.starts_with("PT")) return false;
  std::uint64_t hours = 0, minutes = 0;
  std::uint64_t number = 0;
  bool digits = false;
  for (std::size_t i = 2; i < iso.size(); ++i) {
    const char c = iso[i];
    if (c >= '0' && c <= '9') {
      // Stops the number long before it could overflow 64 bits.
      if (number > 1'000'000'000) return false;
      number = number * 10 + static_cast<unsigned>(c - '0');
      digits = true;
      continue;
    }
    if (!digits && c != '.') return false;
    if (c == 'H') hours = number;
    else if (c == 'M') minutes = number;
    else if (c == 'S' || c == '.') break;  // seconds are not shown
    else return false;
    number = 0;
    digits = false;
  }
  // Minutes are not carried into hours, so PT90M is refused, while PT26H30M gives 26:30. The bound
  // on hours keeps the cast below lossless.
  if (minutes > 59 || hours > 1'000'000) return false;
  AppendTime(static_cast<unsigned>(hours), static_cast<unsigned>(minutes), out);
  return true;
}

}  // namespace ap
