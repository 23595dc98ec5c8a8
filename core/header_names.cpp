/*
 * Decides whether a header cell names a phone or an e-mail column. The exact names are tried
 * first; then the cell is normalised, stripped of a trailing number and looked up in the two
 * lists. A list entry must be in the form Normalised produces, or no cell can match it.
 */
#include "header_names.h"

#include <algorithm>
#include <array>

namespace ap {

namespace {

// The names in their normalised form (see ListedKind).
constexpr std::array<TextView, 29> kPhoneNames = {
    u"phone", u"phones", u"телефон", u"телефоны", u"тел", u"мобильный", u"мобильныйтелефон", u"сотовый",
    u"сотовыйтелефон", u"рабочийтелефон", u"домашнийтелефон", u"личныйтелефон", u"номертелефона",
    u"контактныйтелефон", u"mobile", u"mobilephone", u"cell", u"cellphone", u"telephone", u"tel", u"phonenumber",
    u"workphone", u"homephone", u"моб", u"мобтелефон", u"другойтелефон", u"businessphone", u"primaryphone",
    u"otherphone"};
constexpr std::array<TextView, 18> kEmailNames = {
    u"email", u"emails", u"mail", u"почта", u"элпочта", u"электроннаяпочта", u"адресэлектроннойпочты", u"емейл",
    u"имейл", u"emailадрес", u"рабочийemail", u"личныйemail", u"рабочаяпочта", u"личнаяпочта", u"emailaddress",
    u"workemail", u"personalemail", u"еmail" /* its first letter Cyrillic */};

Text Normalised(TextView cell) {
  Text name;
  for (char16_t c : Trim(cell)) {
    if (c == u' ' || c == u'\u00A0' || c == u'-' || c == u'_' || c == u'.') continue;
    // Capitals А to Я lie 0x20 below their small letters. Ё is outside that range, so the next
    // line handles it.
    if (c >= u'А' && c <= u'Я') c = static_cast<char16_t>(c + 0x20);
    if (c == u'ё' || c == u'Ё') c = u'е';
    name += LowerLatin(c);
  }
  return name;
}

// The name without what may follow a listed name: digits, then "value" or "address".
TextView WithoutNumber(TextView name) {
  // The tail goes only when a digit stands before it: "phone1value" becomes "phone1" and then
  // "phone", while "emailaddress" stays whole and is found in the list as it is.
  for (const TextView tail : {TextView(u"value"), TextView(u"address")}) {
    if (name.ends_with(tail)) {
      const TextView rest = name.substr(0, name.size() - tail.size());
      if (!rest.empty() && rest.back() >= u'0' && rest.back() <= u'9') {
        name = rest;
        break;
      }
    }
  }
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= u'0' && name[end - 1] <= u'9') --end;
  // A view into the caller's text, which must outlive it; it is empty for a name made of digits
  // alone.
  return name.substr(0, end);
}

template <std::size_t N>
bool Listed(const std::array<TextView, N>& names, TextView name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool IsExactHeader(TextView cell, TextView name) {
  // The sizes are compared first because std::equal reads as many units of the name as the cell
  // has.
  return cell.size() == name.size() &&
         std::equal(cell.begin(), cell.end(), name.begin(), [](char16_t c, char16_t n) { return LowerLatin(c) == n; });
}

ColumnKind ListedKind(TextView cell) {
  const Text name = Normalised(cell);
  const TextView base = WithoutNumber(name);
  if (base.empty()) return ColumnKind::None;
  if (Listed(kPhoneNames, base)) return ColumnKind::Phone;
  if (Listed(kEmailNames, base)) return ColumnKind::Email;
  return ColumnKind::None;
}

ColumnKind HeaderKind(TextView cell) {
  if (IsExactHeader(cell, u"phone")) return ColumnKind::Phone;
  if (IsExactHeader(cell, u"email")) return ColumnKind::Email;
  return ListedKind(cell);
}

}  // namespace ap
