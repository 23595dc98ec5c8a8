// Phone numbers in the one form the upload takes: eleven ASCII digits, "7" first.
#pragma once

#include <array>
#include <string_view>

#include "text.h"

namespace ap {

// Eleven digits, in the units of the text they were read from.
template <typename Unit>
using BasicPhoneDigits = std::array<Unit, 11>;
using PhoneDigits = BasicPhoneDigits<char16_t>;

// Keeps only the ASCII digits of the value, after leaving out an extension
// that follows the number ("доб. 12", "ext 12", "#12"); ten digits get a "7"
// in front (unless a "+" stands before them: a digit is missing), eleven
// starting with "8" get it in place of the "8", eleven starting with "7"
// stay. Returns false for anything else.
// The rules read UTF-16 units and UTF-8 bytes alike.
bool NormalizePhoneInto(TextView value, PhoneDigits& out);
bool NormalizePhoneInto(std::string_view value, BasicPhoneDigits<char>& out);

// The normalised number, or the empty text when the value is no valid phone.
Text NormalizePhone(TextView value);

// Whether a value is a number as Excel shows it in a narrow column, in
// scientific form ("7,91612E+10", "7.9E+10", with a Latin or Cyrillic E):
// its digits were lost in the spreadsheet.
bool IsScientificNumber(TextView value);
bool IsScientificNumber(std::string_view value);

// Whether a value is plainly written as a phone number, so that a column of
// such values without a header is taken for phones: valid, written with
// digits, blanks and "+()-." alone, and with 11 digits, or 10 beginning with
// 9, or a blank, bracket or dash between its digits. Dates, times and bare
// 10-digit tax numbers are not.
bool LooksLikePhone(TextView value);

}  // namespace ap
