// How the values a workbook stores are written as cell text: numbers as a
// Russian spreadsheet shows them in General format, dates and times as
// ДД.ММ.ГГГГ ЧЧ:ММ, booleans as ИСТИНА and ЛОЖЬ.
#pragma once

#include <string_view>

#include "text.h"

namespace ap {

inline constexpr TextView kTrueText = u"ИСТИНА";
inline constexpr TextView kFalseText = u"ЛОЖЬ";

// The shortest form that reads back as the same number with at most 15
// significant digits (rounded to 15 when none does), ',' before the
// fraction; without an exponent from 0,0001 up to 15 integer digits
// (79161234567, 1234,5), else as 1,5E+20 or 1E-05.
void AppendGeneralNumber(double value, Text& out);

// What a number format shows of a number.
enum class DateShape {
  None,  // the number itself
  Date,  // ДД.ММ.ГГГГ, and ЧЧ:ММ after it when the value has a time of day
  Time,      // ЧЧ:ММ alone, of the time of day
  Duration,  // ЧЧ:ММ of all the hours ([h]:mm, elapsed time)
};

// Excel's built-in formats 14 to 22 and 45 to 47 are dates and times.
DateShape BuiltinFormatShape(unsigned id);
// A custom format code: a date when it has d or y, a time when it has h or
// s but neither of those, counting only letters outside [...] and quotes
// (and not escaped with \ or after _ and *); a duration when elapsed hours,
// minutes or seconds ([h], [mm]) stand in brackets.
DateShape FormatCodeShape(std::string_view code);

// A spreadsheet's serial day number (days since 30.12.1899, or since
// 01.01.1904 with `date1904`; Excel's 29.02.1900 counted as it counts it)
// in that shape, rounded to the second and shown to the minute (a date with
// any second of the day but its first shows its time of day). False, with
// nothing written, for a serial outside 01.01.1900 (1904) to 31.12.9999.
bool AppendSerialDate(double serial, bool date1904, DateShape shape, Text& out);

// An ISO 8601 date or date and time ("2024-03-01", "2024-03-01T14:30:00"),
// as ДД.ММ.ГГГГ with ЧЧ:ММ when the time, rounded to the second as a serial
// is, is not midnight. False, with nothing written, for anything else.
bool AppendIsoDate(std::string_view iso, Text& out);

// An ISO 8601 duration of a time of day ("PT14H30M00S") as ЧЧ:ММ. False,
// with nothing written, for anything else.
bool AppendIsoTime(std::string_view iso, Text& out);

}  // namespace ap
