#include "header_names.h"

#include <algorithm>
#include <array>

#include "email.h"

namespace ap {

namespace {

constexpr ColumnKind P = ColumnKind::Phone, E = ColumnKind::Email, Any = ColumnKind::None;

struct HeaderWord {
  TextView word;    // normalised (see ListedKind)
  ColumnKind kind;  // the kind it names alone; None: a qualifier only
  bool qualifier;   // it may stand before or after a kind's name
};

// Every word of the headers that real exports write: CRMs, Outlook and
// Thunderbird in Russian and English, Google Contacts, address books. Only
// these count: "Телефон менеджера" or "Факс" names no contact column.
constexpr auto kHeaderWords = std::to_array<HeaderWord>({
    // Phones: the names...
    {u"телефон", P, false}, {u"телефоны", P, false}, {u"тел", P, false}, {u"радиотелефон", P, false},
    {u"номертелефона", P, false}, {u"номермобильноготелефона", P, false}, {u"номерсотовоготелефона", P, false},
    {u"мобильныйномер", P, false}, {u"phone", P, false}, {u"phones", P, false}, {u"telephone", P, false},
    {u"tel", P, false}, {u"phonenumber", P, false}, {u"mobilenumber", P, false},
    // ...and the qualifiers that name a phone alone too.
    {u"мобильный", P, true}, {u"моб", P, true}, {u"сотовый", P, true}, {u"mobile", P, true}, {u"cell", P, true},
    // E-mails.
    {u"email", E, false}, {u"emails", E, false}, {u"mail", E, false}, {u"еmail", E, false} /* a Cyrillic е */,
    {u"емейл", E, false}, {u"имейл", E, false}, {u"почта", E, false}, {u"элпочта", E, false},
    {u"электроннаяпочта", E, false}, {u"адресэлпочты", E, false}, {u"адресэлектроннойпочты", E, false},
    {u"emailадрес", E, false}, {u"emailaddress", E, false},
    // Qualifiers of either kind, each with its counterparts, in the forms of
    // both genders where a kind's name is feminine ("почта").
    {u"другой", Any, true}, {u"другая", Any, true}, {u"other", Any, true},
    {u"частный", Any, true}, {u"частная", Any, true}, {u"личный", Any, true}, {u"личная", Any, true},
    {u"домашний", Any, true}, {u"домашняя", Any, true}, {u"дом", Any, true}, {u"home", Any, true},
    {u"personal", Any, true},
    {u"рабочий", Any, true}, {u"рабочая", Any, true}, {u"раб", Any, true}, {u"прямой", Any, true},
    {u"work", Any, true}, {u"business", Any, true},
    {u"основной", Any, true}, {u"основная", Any, true}, {u"primary", Any, true}, {u"организации", Any, true},
    {u"дополнительный", Any, true}, {u"дополнительная", Any, true}, {u"альтернативный", Any, true},
    {u"альтернативная", Any, true}, {u"secondary", Any, true},
    {u"контактный", Any, true}, {u"контактная", Any, true}, {u"переносной", Any, true}, {u"вмашине", Any, true},
    {u"car", Any, true}, {u"длярассылок", Any, true}, {u"newsletters", Any, true},
    // The counterparts of Outlook's "Радиотелефон" and "Основной телефон организации" in English.
    {u"radio", Any, true}, {u"companymain", Any, true},
});

// Trimmed, lower-cased (Latin, Latin-1, Cyrillic), ё as е, without blanks,
// "-", "_", "." and a final ":".
Text Normalised(TextView cell) {
  Text name;
  for (char16_t c : TrimBlanks(cell)) {
    if (IsBlank(c) || c == u'-' || c == u'_' || c == u'.') continue;
    c = static_cast<char16_t>(LowerEmailUnit(c));
    name += c == u'ё' ? u'е' : c;
  }
  while (!name.empty() && name.back() == u':') name.pop_back();
  return name;
}

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The name without the numbers in it, and without "value" or "address" after
// a final one ("phone1value", "email2address"). A number in front is no
// part of a name.
Text WithoutNumbers(Text name) {
  if (!name.empty() && IsDigit(name.front())) return name;
  for (const TextView tail : {TextView(u"value"), TextView(u"address")}) {
    if (name.size() > tail.size() && name.ends_with(tail) && IsDigit(name[name.size() - tail.size() - 1])) {
      name.resize(name.size() - tail.size());
      break;
    }
  }
  // A number goes with its "№" or "#" in front, or the brackets around it ("Телефон (2)").
  Text without;
  for (std::size_t i = 0; i < name.size();) {
    if (!IsDigit(name[i])) {
      without += name[i++];
      continue;
    }
    while (!without.empty() && (without.back() == u'№' || without.back() == u'#')) without.pop_back();
    const bool bracket = !without.empty() && without.back() == u'(';
    while (i < name.size() && IsDigit(name[i])) ++i;
    if (bracket && i < name.size() && name[i] == u')') {
      without.pop_back();
      ++i;
    }
  }
  return without;
}

// The words of the table that `name` starts with.
template <typename Visit>
void ForEachWordAt(TextView name, Visit visit) {
  for (const HeaderWord& word : kHeaderWords) {
    if (name.starts_with(word.word)) visit(word);
  }
}

// The kind of a sequence of table words that makes up all of `name`: one
// kind's name with up to two qualifiers around it, the last of them perhaps
// in brackets. `kind` and `qualifiers` are what the words before it gave.
ColumnKind Parse(TextView name, ColumnKind kind, int qualifiers) {
  if (name.empty()) return kind;
  ColumnKind found = ColumnKind::None;
  const auto consider = [&](TextView rest, const HeaderWord& word, bool asQualifier) {
    if (found != ColumnKind::None) return;
    if (asQualifier) {
      if (qualifiers < 2) found = Parse(rest, kind, qualifiers + 1);
    } else if (kind == ColumnKind::None) {
      found = Parse(rest, word.kind, qualifiers);
    }
  };
  // A qualifier in brackets ends the name, after the kind's name.
  if (name.front() == u'(' && name.back() == u')' && kind != ColumnKind::None && qualifiers < 2) {
    const TextView inner = name.substr(1, name.size() - 2);
    for (const HeaderWord& word : kHeaderWords) {
      if (word.qualifier && inner == word.word) return kind;
    }
    return ColumnKind::None;
  }
  ForEachWordAt(name, [&](const HeaderWord& word) {
    const TextView rest = name.substr(word.word.size());
    if (word.kind != ColumnKind::None) consider(rest, word, false);
    if (word.qualifier) consider(rest, word, true);
  });
  return found;
}

}  // namespace

bool IsExactHeader(TextView cell, TextView name) {
  // The sizes are compared first because std::equal reads as many units of the name as the cell
  // has.
  return cell.size() == name.size() &&
         std::equal(cell.begin(), cell.end(), name.begin(), [](char16_t c, char16_t n) { return LowerLatin(c) == n; });
}

bool IsNumberedExactHeader(TextView cell, TextView name) {
  if (cell.size() <= name.size() || !IsExactHeader(cell.substr(0, name.size()), name)) return false;
  TextView rest = cell.substr(name.size());
  while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
  return !rest.empty() && std::all_of(rest.begin(), rest.end(), IsDigit);
}

ColumnKind ListedKind(TextView cell) {
  const Text name = WithoutNumbers(Normalised(cell));
  return Parse(name, ColumnKind::None, 0);
}

ColumnKind HeaderKind(TextView cell) {
  if (IsExactHeader(cell, u"phone")) return ColumnKind::Phone;
  if (IsExactHeader(cell, u"email")) return ColumnKind::Email;
  return ListedKind(cell);
}

}  // namespace ap
