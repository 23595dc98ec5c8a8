/*
 * Checks, from tables of inputs, how numbers and dates read from a spreadsheet are turned into the
 * text its user would see. The functions under test append to a Text, so each case starts from an
 * empty one and compares its UTF-8 form. Functions that can refuse an input return false, and the
 * tests turn that into the word none, so that refusals stand in the same tables as shown values. A
 * format is first classed as date, time, duration or none of these, and that class then decides
 * how a serial number is written out.
 */
#include "core/sheet_values.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/utf8.h"

namespace ap {
namespace {

// Gives std::string so that the comparison with a table's char literal is one of characters; two
// plain char pointers would be compared by address in EXPECT_EQ.
std::string General(double value) {
  Text text;
  AppendGeneralNumber(value, text);
  return ToUtf8(text);
}

// At most 15 significant digits are kept, trailing zeros go, and the exponent has a sign and at
// least two digits. Plain notation ends at 1e15 on one side and below 0.0001 on the other. The
// smallest double must give 5E-324: cutting its exact value to 15 digits would give
// 4,94065645841247E-324, so the shortest digits that name the double come first and rounding
// applies just to longer ones.
TEST(AppendGeneralNumber, AsARussianSpreadsheetShowsGeneralFormat) {
  const struct {
    double value;
    const char* shown;
  } cases[] = {
      {79161234567, "79161234567"},
      {999999999999999, "999999999999999"},  // 15 digits: no exponent
      {1e15, "1E+15"},
      {-79161234567, "-79161234567"},
      {0, "0"},
      {-0.0, "0"},
      {1234.5, "1234,5"},
      {0.1 + 0.2, "0,3"},  // 0.30000000000000004 has 17 digits: rounded to 15
      {1.0 / 3, "0,333333333333333"},
      {2.0 / 3, "0,666666666666667"},
      {123456789.123456789, "123456789,123457"},
      {0.0001, "0,0001"},
      {0.00001, "1E-05"},
      {-0.000015, "-1,5E-05"},
      {1e20, "1E+20"},
      {1.5e300, "1,5E+300"},
      {5e-324, "5E-324"},
      {12345678901234567890.0, "1,23456789012346E+19"},
      {100, "100"},
      {0.5, "0,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(General(c.value), c.shown) << c.value;
}

// The letter m alone decides nothing: mmm-yy is a date by its y, mm:ss a time by its s. A code
// with both day and hour letters is a date. A backslash, an underscore and an asterisk each take
// the next character out of the code, so _d0*y has no date letter left. Brackets around h or m
// make a duration, while the d in [Red] does not count.
TEST(FormatCodeShape, DatesByDOrYAndTimesByHOrSOutsideQuotesAndBrackets) {
  const struct {
    const char* code;
    DateShape shape;
  } cases[] = {
      {"General", DateShape::None},
      {"0.00", DateShape::None},
      {"#,##0\\ \"руб.\"", DateShape::None},
      {"dd\\.mm\\.yyyy", DateShape::Date},
      {"DD.MM.YYYY hh:mm", DateShape::Date},
      {"[$-419]d mmmm yyyy", DateShape::Date},
      {"mmm-yy", DateShape::Date},
      {"h:mm", DateShape::Time},
      {"hh:mm:ss AM/PM", DateShape::Time},
      {"mm:ss", DateShape::Time},
      {"[h]:mm:ss", DateShape::Duration},
      {"[mm]:ss", DateShape::Duration},
      {"[Red]0\" days\"", DateShape::None},
      {"\"yyyy\"0", DateShape::None},
      {"\\d0", DateShape::None},
      {"_d0*y", DateShape::None},
      {"0;[Red]-0;\"date\"", DateShape::None},
      {"[$€-407] #,##0.00", DateShape::None},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatCodeShape(c.code), c.shape) << c.code;
}

// Excel's built-in number formats, which a styles part names by id alone,
// with the codes they stand for: the id and the code show the same.
TEST(BuiltinFormatShape, DatesAndTimesAmongTheBuiltInFormats) {
  const struct {
    unsigned id;
    const char* code;
    DateShape shape;
  } cases[] = {
      {0, "General", DateShape::None},
      {1, "0", DateShape::None},
      {2, "0.00", DateShape::None},
      {3, "#,##0", DateShape::None},
      {4, "#,##0.00", DateShape::None},
      {9, "0%", DateShape::None},
      {10, "0.00%", DateShape::None},
      {11, "0.00E+00", DateShape::None},
      {12, "# ?/?", DateShape::None},
      {13, "# ?\?/??", DateShape::None},
      {14, "mm-dd-yy", DateShape::Date},
      {15, "d-mmm-yy", DateShape::Date},
      {16, "d-mmm", DateShape::Date},
      {17, "mmm-yy", DateShape::Date},
      {18, "h:mm AM/PM", DateShape::Time},
      {19, "h:mm:ss AM/PM", DateShape::Time},
      {20, "h:mm", DateShape::Time},
      {21, "h:mm:ss", DateShape::Time},
      {22, "m/d/yy h:mm", DateShape::Date},
      {37, "#,##0 ;(#,##0)", DateShape::None},
      {38, "#,##0 ;[Red](#,##0)", DateShape::None},
      {39, "#,##0.00;(#,##0.00)", DateShape::None},
      {40, "#,##0.00;[Red](#,##0.00)", DateShape::None},
      {45, "mm:ss", DateShape::Time},
      {46, "[h]:mm:ss", DateShape::Duration},
      {47, "mmss.0", DateShape::Time},
      {48, "##0.0E+0", DateShape::None},
      {49, "@", DateShape::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuiltinFormatShape(c.id), c.shape) << c.id;
    EXPECT_EQ(FormatCodeShape(c.code), c.shape) << c.code;
  }
  // Ids of no built-in format, the first custom one among them: the number.
  for (const unsigned id : {23u, 26u, 50u, 163u, 164u, 65535u}) EXPECT_EQ(BuiltinFormatShape(id), DateShape::None) << id;
}

// Text that a refusing call may have left behind is not looked at.
std::string Serial(double serial, bool date1904, DateShape shape) {
  Text text;
  if (!AppendSerialDate(serial, date1904, shape, text)) return "none";
  return ToUtf8(text);
}

// Serial 60 is shown as 29.02.1900, so from 61 on a serial is one higher than the true count of
// days. With date1904 the count starts at 0 for 01.01.1904: the same 01.03.2024 is 45352 in one
// system and 43890 in the other, 1462 apart.
TEST(AppendSerialDate, CountsDaysAsTheSpreadsheetDoes) {
  const struct {
    // The fraction is rounded to a whole second and then cut, not rounded, to the minute: 59.6
    // seconds become 60 and show 00:01, while 30 seconds show 00:00. A fraction that rounds to
    // midnight leaves the date alone.
    double serial;
    bool date1904;
    // Time drops the whole days, so 45352.75 gives 18:00; Duration turns them into hours, so 2.5
    // gives 60:00.
    DateShape shape;
    const char* shown;
  } cases[] = {
      {1, false, DateShape::Date, "01.01.1900"},
      {59, false, DateShape::Date, "28.02.1900"},
      {60, false, DateShape::Date, "29.02.1900"},  // Excel's day that never was
      {61, false, DateShape::Date, "01.03.1900"},
      {0, false, DateShape::Date, "00.01.1900"},
      {45352, false, DateShape::Date, "01.03.2024"},
      {45352.999999, false, DateShape::Date, "02.03.2024"},  // rounded to the second
      {45352.99930555, false, DateShape::Date, "01.03.2024 23:59"},
      {45352.0003, false, DateShape::Date, "01.03.2024 00:00"},  // 26 seconds: a time of day, shown to the minute
      {45352 + 30 / 86400.0, false, DateShape::Date, "01.03.2024 00:00"},
      {45352 + 0.4 / 86400, false, DateShape::Date, "01.03.2024"},  // rounded to midnight
      {45352 + 0.6 / 86400, false, DateShape::Date, "01.03.2024 00:00"},
      {45352 + 59.6 / 86400, false, DateShape::Date, "01.03.2024 00:01"},
      {2958465, false, DateShape::Date, "31.12.9999"},
      {2958466, false, DateShape::Date, "none"},
      {-1, false, DateShape::Date, "none"},
      {std::nan(""), false, DateShape::Date, "none"},
      {0, true, DateShape::Date, "01.01.1904"},
      {43890, true, DateShape::Date, "01.03.2024"},
      {0.25, false, DateShape::Time, "06:00"},
      {45352.75, false, DateShape::Time, "18:00"},
      {2.5, false, DateShape::Duration, "60:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Serial(c.serial, c.date1904, c.shape), c.shown) << c.serial;
}

TEST(AppendIsoDate, DatesAndTimesOfOpenDocumentValues) {
  const struct {
    const char* iso;
    const char* shown;
    // Chooses the function under test. True means a duration such as PT36H00M00S, whose hours may
    // pass 24 and whose absent parts are zero, but which is refused with a minus sign, a day part
    // or 75 minutes.
    bool time;
  } cases[] = {
      {"2024-03-01", "01.03.2024", false},
      {"2024-03-01T00:00:00", "01.03.2024", false},
      {"2024-12-31T09:05:00", "31.12.2024 09:05", false},
      {"2024-12-31T09:05:59.499", "31.12.2024 09:05", false},
      {"2024-12-31T09:05:59.999", "31.12.2024 09:06", false},  // rounded to the second, as a serial
      {"2024-03-01T00:00:30", "01.03.2024 00:00", false},      // seconds alone are a time of day
      {"2024-03-01T00:00:00.4", "01.03.2024", false},
      {"2024-03-01T00:00:00.5", "01.03.2024 00:00", false},
      {"2024-12-31T23:59:59.7", "01.01.2025", false},  // rounded to the next day's midnight
      {"2024-03-01T00:00:61", "none", false},
      {"2024-13-01", "none", false},
      {"24-03-01", "none", false},
      {"2024-03-01X", "none", false},
      {"PT14H30M00S", "14:30", true},
      {"PT36H00M00S", "36:00", true},
      {"PT0H5M", "00:05", true},
      {"-PT1H", "none", true},
      {"PT1H75M", "none", true},
      {"P1DT1H", "none", true},
  };
  for (const auto& c : cases) {
    Text text;
    const bool written = c.time ? AppendIsoTime(c.iso, text) : AppendIsoDate(c.iso, text);
    EXPECT_EQ(written ? ToUtf8(text) : "none", c.shown) << c.iso;
  }
}

}  // namespace
}  // namespace ap
