// E-mail addresses in the form the upload takes.
#pragma once

#include "text.h"

namespace ap {

// How an address is lower-cased, a unit at a time (before it is split from
// its cell: it touches neither quotes nor separators).
constexpr char16_t LowerEmailUnit(char16_t c) { return LowerLatin(c); }

// Whether a value, lower-cased and trimmed, is an address the service can match.
bool IsValidEmail(TextView email);

}  // namespace ap
