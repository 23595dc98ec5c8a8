// E-mail addresses in the form the upload takes: lower-cased, without the
// blanks around them, and only when the service can match them.
#pragma once

#include "text.h"

namespace ap {

// Latin, Latin-1 and Cyrillic capitals made small, as the service expects an
// address (its SHA-256 is that of the lower-cased text): A–Z, À–Þ but ×,
// А–Я, Ѐ–Џ. Every other unit stays; it touches neither quotes nor separators.
constexpr char16_t LowerEmailUnit(char16_t c) {
  if (c < 0x00C0) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  if ((c >= u'A' && c <= u'Z') || (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) || (c >= 0x0410 && c <= 0x042F)) {
    return static_cast<char16_t>(c + 0x20);
  }
  if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);
  return c;
}

// The blanks that surround and separate addresses: spaces, tabs, line breaks
// and the other control characters, and every Unicode blank.
constexpr bool IsBlank(char16_t c) {
  return c <= u' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
         c == 0x3000 || c == 0xFEFF;
}

// Without the blanks at both ends.
TextView TrimBlanks(TextView text);

// The address of a value as a mail program may write it: without a leading
// "mailto:" (in any letter case), and without the blanks, quotes and
// brackets around it.
TextView AddressOf(TextView value);

// Whether an address, lower-cased and trimmed, is one the service can match:
// exactly one "@", something before it, and after it a domain that holds a
// dot and neither starts nor ends with one; no quote, bracket, "," or ";"
// inside.
bool IsValidEmail(TextView email);

}  // namespace ap
