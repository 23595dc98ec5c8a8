// Which header cells name the phone and the e-mail columns. The exact names
// "phone" and "email" come first; besides them a table from a CRM or an
// address book names its columns in its own words ("Мобильный телефон",
// "E-mail 2", "Phone 1 - Value"), read here by one list per kind.
#pragma once

#include "text.h"

namespace ap {

enum class ColumnKind { None, Phone, Email };

// The cell, lower-cased in Latin letters only and not trimmed, equals the
// lower-case name: how "phone" and "email" are found.
bool IsExactHeader(TextView cell, TextView name);

// The kind the cell names by the lists: compared after trimming (code units
// up to U+0020 at both ends), lower-casing Latin and Cyrillic letters,
// reading ё as е, and removing blanks (U+0020, U+00A0), "-", "_" and ".".
// A listed name may be followed by digits ("Телефон 2"), and those by
// "value" or "address" ("Phone 1 - Value"). A cell that only contains such a
// word ("Телефон менеджера") names nothing.
ColumnKind ListedKind(TextView cell);

// The kind the cell names by its exact name or by the lists: whether a
// header holds a column of that kind.
ColumnKind HeaderKind(TextView cell);

}  // namespace ap
