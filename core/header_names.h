// Which header cells name the phone and the e-mail columns. The exact names
// "phone" and "email" come first; besides them a table from a CRM, a mail
// program or an address book names its columns in its own words
// ("Мобильный телефон", "Адрес 2 эл. почты", "Phone 1 - Value"), read here
// by one table of names and qualifiers.
#pragma once

#include "text.h"

namespace ap {

enum class ColumnKind { None, Phone, Email };

// The cell, lower-cased in Latin letters only and not trimmed, equals the
// lower-case name: how "phone" and "email" are found.
bool IsExactHeader(TextView cell, TextView name);

// The cell is the exact name followed by a number ("Phone 2", "email3"): a
// further column of that kind beside the exact one.
bool IsNumberedExactHeader(TextView cell, TextView name);

// The kind the cell names by the table: compared after trimming, lower-casing
// Latin and Cyrillic letters, reading ё as е, and removing blanks, "-", "_",
// "." and a final ":". A kind's name ("Телефон", "E-mail", "Эл. почта"),
// alone or with up to two listed qualifiers before or after it ("Рабочий
// телефон", "Телефон мобильный", "Email для рассылок") or one in brackets
// after it ("Телефон (моб.)"); a number may stand in it ("Телефон 2", "Адрес 2
// эл. почты"), and after a number "Value" or "Address" ("Phone 1 - Value").
// Any other word makes the cell no name ("Телефон менеджера", "Телефон
// (факс)", "Тип эл. почты").
ColumnKind ListedKind(TextView cell);

// The kind the cell names by its exact name or by the table: whether a
// header holds a column of that kind.
ColumnKind HeaderKind(TextView cell);

}  // namespace ap
