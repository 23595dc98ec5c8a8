#include "core/header_names.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>

#include "core/utf8.h"

namespace ap {
namespace {

TEST(ListedKind, ReadsHeaderSpellingsAfterNormalising) {
  constexpr ColumnKind P = ColumnKind::Phone, E = ColumnKind::Email, N = ColumnKind::None;
  const struct {
    std::u16string_view cell;
    ColumnKind kind;
  } cases[] = {
      // The lists as CRMs and address books write them.
      {u"Телефон", P}, {u"Мобильный телефон", P}, {u"Рабочий телефон", P}, {u"Сотовый", P}, {u"Тел.", P},
      {u"Номер телефона", P}, {u"Mobile Phone", P}, {u"Cell", P}, {u"Phone Number", P}, {u"Home_Phone", P},
      {u"Моб.", P}, {u"Другой телефон", P}, {u"Business Phone", P}, {u"Primary Phone", P}, {u"Other Phone", P},
      {u"E-mail", E}, {u"Эл. почта", E}, {u"Электронная почта", E}, {u"Адрес электронной почты", E},
      {u"Емейл", E}, {u"Имейл", E}, {u"Email адрес", E}, {u"Work E-mail", E}, {u"Личная почта", E},
      {u"Mail", E}, {u"E-mail Address", E},
      {u"\u0435mail", E},  // a Cyrillic е in front
      // Numbered columns, and what address-book exports add after the number.
      {u"Телефон 2", P}, {u"E-mail 2", E}, {u"Phone 1 - Value", P}, {u"E-mail 2 Address", E}, {u"Phone 12", P},
      // Normalisation: trimmed, letter case, ё, blanks (no-break space too), "-", "_", ".".
      {u"  ТЕЛЕФОН\t", P}, {u"МОБИЛЬНЫЙ\u00A0ТЕЛЕФОН", P}, {u"e_mail", E}, {u"E.MAIL", E}, {u"ЭЛ.ПОЧТА", E},
      {u"Pho-ne", P}, {u"\u0451mail", E} /* ё read as е */, {u"Phone", P}, {u"phone", P}, {u"EMAIL", E},
      // Near misses: a header that only contains such a word names nothing.
      {u"Телефон менеджера", N}, {u"Почтовый индекс", N}, {u"Телефоны клиентов", N}, {u"mailing", N},
      {u"phonevalue", N} /* "value" only after a number */, {u"2 телефон", N}, {u"Phone #", N},
      {u"телефон2а", N}, {u"", N}, {u"   ", N}, {u"123", N}, {u"Адрес", N}, {u"ИНН", N}, {u"emails2", E},
      {u"тeлeфон" /* Latin e inside */, N},
  };
  for (const auto& c : cases) EXPECT_EQ(ListedKind(c.cell), c.kind) << ToUtf8(c.cell);
}

// Every name of the lists, as written in them, and with a number after it.
TEST(ListedKind, KnowsEveryListedName) {
  const std::u16string_view phones[] = {
      u"phone", u"phones", u"телефон", u"телефоны", u"тел", u"мобильный", u"мобильныйтелефон", u"сотовый",
      u"сотовыйтелефон", u"рабочийтелефон", u"домашнийтелефон", u"личныйтелефон", u"номертелефона",
      u"контактныйтелефон", u"mobile", u"mobilephone", u"cell", u"cellphone", u"telephone", u"tel", u"phonenumber",
      u"workphone", u"homephone", u"моб", u"мобтелефон", u"другойтелефон", u"businessphone", u"primaryphone",
      u"otherphone"};
  const std::u16string_view emails[] = {
      u"email", u"emails", u"mail", u"почта", u"элпочта", u"электроннаяпочта", u"адресэлектроннойпочты", u"емейл",
      u"имейл", u"emailадрес", u"рабочийemail", u"личныйemail", u"рабочаяпочта", u"личнаяпочта", u"emailaddress",
      u"workemail", u"personalemail", u"\u0435mail"};
  for (const auto& [names, kind] : {std::pair{std::span<const std::u16string_view>(phones), ColumnKind::Phone},
                                    std::pair{std::span<const std::u16string_view>(emails), ColumnKind::Email}}) {
    for (const std::u16string_view name : names) {
      EXPECT_EQ(ListedKind(name), kind) << ToUtf8(name);
      EXPECT_EQ(ListedKind(std::u16string(name) + u"3"), kind) << ToUtf8(name);
      EXPECT_EQ(ListedKind(std::u16string(name) + u"x"), ColumnKind::None) << ToUtf8(name);
    }
  }
}

TEST(IsExactHeader, ComparesLatinLetterCaseAsideAndNothingElse) {
  EXPECT_TRUE(IsExactHeader(u"PhOnE", u"phone"));
  EXPECT_TRUE(IsExactHeader(u"EMAIL", u"email"));
  EXPECT_FALSE(IsExactHeader(u" phone", u"phone"));
  EXPECT_FALSE(IsExactHeader(u"phone ", u"phone"));
  EXPECT_FALSE(IsExactHeader(u"e-mail", u"email"));
  EXPECT_FALSE(IsExactHeader(u"\u0435mail", u"email"));
}

}  // namespace
}  // namespace ap
