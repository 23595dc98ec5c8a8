// Phone numbers in the one form the upload takes: eleven ASCII digits, "7" first.
#pragma once

#include <array>

#include "text.h"

namespace ap {

using PhoneDigits = std::array<char16_t, 11>;

// Keeps only the ASCII digits of the value; ten digits get a "7" in front, eleven
// starting with "8" get it in place of the "8", eleven starting with "7" stay.
// Returns false for anything else.
bool NormalizePhoneInto(TextView value, PhoneDigits& out);

// The normalised number, or the empty text when the value is no valid phone.
Text NormalizePhone(TextView value);

}  // namespace ap
