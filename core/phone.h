// Phone numbers in the one form the upload takes: eleven ASCII digits, "7" first.
#pragma once

#include <array>

#include "text.h"

namespace ap {

using PhoneDigits = std::array<char16_t, 11>;

// Keeps only the ASCII digits of the value, after leaving out an extension
// that follows the number ("доб. 12", "ext 12", "#12"); ten digits get a "7"
// in front (unless a "+" stands before them: a digit is missing), eleven
// starting with "8" get it in place of the "8", eleven starting with "7"
// stay. Returns false for anything else.
bool NormalizePhoneInto(TextView value, PhoneDigits& out);

// The normalised number, or the empty text when the value is no valid phone.
Text NormalizePhone(TextView value);

// Whether a value is a number as Excel shows it in a narrow column, in
// scientific form ("7,91612E+10", "7.9E+10", with a Latin or Cyrillic E):
// its digits were lost in the spreadsheet.
bool IsScientificNumber(TextView value);

// Whether a value is plainly written as a phone number, so that a column of
// such values without a header is taken for phones: valid, written with
// digits, blanks and "+()-." alone, and with 11 digits, or 10 beginning with
// 9, or a blank, bracket or dash between its digits. Dates, times and bare
// 10-digit tax numbers are not.
bool LooksLikePhone(TextView value);

}  // namespace ap
