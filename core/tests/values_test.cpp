// Values and headers as exports write them, through the conversion: every
// form gives its normalised value or one reject line, and every header cell
// of the table names its kind or is an ordinary column.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/header_names.h"
#include "core/parallel_conversion.h"
#include "core/utf8.h"
#include "support/list_conversion.h"

namespace ap {
namespace {

using testing::LinesOfLog;
using testing::RowsOfFile;
using testing::StringSink;

struct Converted {
  StringList rows, log;
};

// The table as text and as the bytes of a UTF-8 file, which the rules read
// in their own units: both must give the same bytes.
Converted Convert(TextView text, const ConversionSettings& settings = {}) {
  StringSink rows, log, fileRows, fileLog;
  ConvertTable(text, rows, log, settings);
  testing::ConvertUtf8(ToUtf8(text), fileRows, fileLog, settings);
  EXPECT_EQ(fileRows.text, rows.text) << "rows of the UTF-8 of " << ToUtf8(text);
  EXPECT_EQ(fileLog.text, log.text) << "log of the UTF-8 of " << ToUtf8(text);
  return {rows.text.empty() ? StringList{} : RowsOfFile(rows.text), LinesOfLog(log.text)};
}

// The values a cell's row gave, in the field `field` of its rows, and the
// values the log rejected, as they are quoted in it.
struct Outcome {
  StringList values, rejected;
};

Outcome ValuesOf(const Converted& c, std::size_t field, TextView rejectMarker) {
  Outcome outcome;
  for (std::size_t r = 1; r < c.rows.size(); ++r) {
    // Rows are "a","b": the field's text between its quotes (no quote inside in these cases).
    std::size_t at = 0;
    for (std::size_t k = 0; k < field; ++k) at = c.rows[r].find(u"\",\"", at) + 3;
    if (field == 0) at = 1;
    const std::size_t end = c.rows[r].find(u'"', at);
    outcome.values.push_back(c.rows[r].substr(at, end - at));  // the other kind has one value: a row each
  }
  for (const Text& line : c.log) {
    const std::size_t at = line.find(rejectMarker);
    if (at == Text::npos) continue;
    const std::size_t from = at + rejectMarker.size();
    outcome.rejected.push_back(line.substr(from, line.rfind(u'"') - from));
  }
  std::reverse(outcome.rejected.begin(), outcome.rejected.end());  // the log names them from the last
  return outcome;
}

struct ValueCase {
  std::u16string_view cell;
  StringList values;    // as they go into the file, in their order
  StringList rejected;  // as the log names them, in the cell's order
};

// Each cell in a row whose other value is a valid one: a result row for each
// of its own values.
template <std::size_t N>
void ExpectValues(const ValueCase (&cases)[N], ColumnKind kind) {
  const bool email = kind == ColumnKind::Email;
  for (const auto& c : cases) {
    const Text table = email ? u"phone\temail\r\n89000000000\t" + Text(c.cell) + u"\r\n"
                             : u"phone\temail\r\n" + Text(c.cell) + u"\ta@x.ru\r\n";
    const Outcome got = ValuesOf(Convert(table), email ? 1 : 0, email ? u"невалидный email \"" : u"невалидный телефон \"");
    EXPECT_EQ(got.values, c.values.empty() ? StringList{u""} : c.values) << ToUtf8(c.cell);
    EXPECT_EQ(got.rejected, c.rejected) << ToUtf8(c.cell);
  }
}

TEST(EmailCells, GiveEachAddressOnceCleanedOrOneRejectLine) {
  const ValueCase cases[] = {
      // Separators: ",", ";", " ::: ", line breaks and blanks.
      {u"a@x.ru ::: b@y.ru", {u"a@x.ru", u"b@y.ru"}, {}},
      {u"a@x.ru b@y.ru\u00A0\u00A0c@z.ru", {u"a@x.ru", u"b@y.ru", u"c@z.ru"}, {}},
      {u"\"a@x.ru\nb@y.ru\"", {u"a@x.ru", u"b@y.ru"}, {}},
      // A name and an address in brackets, quoted or not.
      {u"Иван <Ivan@Mail.ru>", {u"ivan@mail.ru"}, {}},
      {u"Иван Петров <i@x.ru>, \"Петров, Иван\" <p@x.ru>", {u"i@x.ru", u"p@x.ru"}, {}},
      {u"a@x.ru ::: Иван Петров <i@x.ru>", {u"a@x.ru", u"i@x.ru"}, {}},
      {u"a@x.ru Иван Петров <i@x.ru>", {u"i@x.ru"}, {}},  // all before the brackets is the name
      {u"\"ivan@x.ru\" <ivan@x.ru>", {u"ivan@x.ru"}, {}},
      {u"\"Ivan Petrov (ivan@x.ru)\" <ivan@x.ru>", {u"ivan@x.ru"}, {}},
      // What is left of brackets and quotes goes; inside, it is no address.
      {u"Ivan <ivan@x.ru", {u"ivan@x.ru"}, {u"ivan"}},
      {u"ivan@x.ru>", {u"ivan@x.ru"}, {}},
      {u"Иван (i@x.ru)", {u"i@x.ru"}, {u"иван"}},
      {u"a@x.ru\"", {u"a@x.ru"}, {}},
      {u"\"a b\"@x.ru", {}, {u"a", u"b\"@x.ru"}},
      {u"a[b]@x.ru", {}, {u"a[b]@x.ru"}},
      {u"<i@x.ru>;<j@x.ru>", {u"i@x.ru", u"j@x.ru"}, {}},
      {u"\"Ivan\"<i@x.ru>", {u"i@x.ru"}, {}},
      {u"mailto:a@b.ru", {u"a@b.ru"}, {}},
      {u"MAILTO:A@B.RU", {u"a@b.ru"}, {}},
      {u"<mailto:a@b.ru>", {u"a@b.ru"}, {}},
      // Every Unicode blank around an address goes.
      {u"\u00A0x@y.ru\u00A0", {u"x@y.ru"}, {}},
      {u"\u2003x@y.ru\u200B, \uFEFFz@y.ru\u3000", {u"x@y.ru", u"z@y.ru"}, {}},
      {u"\u1680a@x.ru\u205F\U0001F600@x.ru\u202F", {u"a@x.ru", u"\U0001F600@x.ru"}, {}},
      // Capitals of Latin, Latin-1 and Cyrillic made small; × stays.
      {u"ИВАН@ПОЧТА.РФ", {u"иван@почта.рф"}, {}},
      {u"ЁЖИК@ЁЛКА.РФ", {u"ёжик@ёлка.рф"}, {}},
      {u"ÀÉÞ×@X.RU", {u"àéþ×@x.ru"}, {}},
      {u"ЂЉЊ@X.RU", {u"ђљњ@x.ru"}, {}},
      // What the service cannot match.
      {u"ivan@", {}, {u"ivan@"}},
      {u"@mail.ru", {}, {u"@mail.ru"}},
      {u"a@b@c.ru", {}, {u"a@b@c.ru"}},
      {u"ivan@mail", {}, {u"ivan@mail"}},
      {u"ivan@mail.ru.", {}, {u"ivan@mail.ru."}},
      {u"ivan@.mail.ru", {}, {u"ivan@.mail.ru"}},
      {u"нет почты", {}, {u"нет", u"почты"}},
      {u"a@x.ru, NoAt", {u"a@x.ru"}, {u"noat"}},
      {u" \"a,b@x.ru\"", {}, {u"a,b@x.ru"}},  // a quoted value keeps what is inside: no address
  };
  ExpectValues(cases, ColumnKind::Email);
}

TEST(PhoneCells, GiveEachNumberOnceOrOneRejectLine) {
  const ValueCase cases[] = {
      {u"+7 916 123-45-67 ::: +7 903 765-43-21", {u"79161234567", u"79037654321"}, {}},
      {u"8 916 123-45-67 / 8 903 765-43-21", {u"79161234567", u"79037654321"}, {}},
      {u"8 916 123-45-67 или 8 903 765-43-21", {u"79161234567", u"79037654321"}, {}},
      {u"8 916 123-45-67 ИЛИ 8 903 765-43-21", {u"79161234567", u"79037654321"}, {}},
      {u"8 916 123-45-67\u3000или\u20008 903 765-43-21", {u"79161234567", u"79037654321"}, {}},
      {u"8 916 123-45-67\u3000илиЯ 8 903 765-43-21", {}, {u"8 916 123-45-67\u3000илиЯ 8 903 765-43-21"}},
      {u"8 (916) 123-45-67 доб. 12; +7 916 1234567 ext 12", {u"79161234567", u"79161234567"}, {}},
      {u"89161234567/89037654321", {}, {u"89161234567/89037654321"}},  // no blanks: no separator
      {u"+7 916 123 45 6", {}, {u"+7 916 123 45 6"}},
      {u"#1 8 916 123-45-67", {}, {u"#1 8 916 123-45-67"}},
      {u"\u00A0\u00A0", {}, {}},  // blanks of any kind: no value
      {u"8 916 123-45-67,\u00A0", {u"79161234567"}, {u""}},  // a separator at the end: an empty value
      {u" \"8 916 123-45-67 доб. 5\"", {u"79161234567"}, {}},
      // A quoted value keeps its comma; the extension must follow the number.
      {u" \"8 916 123-45-67, доб. 5\"", {}, {u"8 916 123-45-67, доб. 5"}},
      {u"8 916 123-45-67 - доб. 5", {}, {u"8 916 123-45-67 - доб. 5"}},
  };
  ExpectValues(cases, ColumnKind::Phone);
}

// A long number in a narrow column of Excel is shown in scientific form, and
// copied so: one value, with a line that says what to do.
TEST(PhoneCells, ScientificFormIsOneValueAndToldApart) {
  const Converted c = Convert(u"phone\temail\r\n7,91612E+10, 8 903 765-43-21\ta@x.ru\r\n");
  EXPECT_EQ(c.rows, (StringList{u"\"phone\",\"email\"", u"\"79037654321\",\"a@x.ru\""}));
  EXPECT_EQ(c.log[2], u"Строка 1: телефон \"7,91612E+10\" записан в экспоненциальной форме - цифры потеряны в таблице, "
                      u"задайте колонке текстовый формат");
  EXPECT_EQ(c.log[3], u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1");
}

// The SHA-256 of an address is that of its cleaned, lower-cased UTF-8 text:
// for " ИВАН@ПОЧТА.РФ\u00A0", that of "иван@почта.рф".
class FixedHash final : public Sha256 {
 public:
  Sha256Digest Hash(std::string_view bytes) const override {
    seen.emplace_back(bytes);
    return {};
  }
  mutable std::vector<std::string> seen;
};

// Text from the clipboard or a UTF-16 file may hold a surrogate without its
// partner, which the file holds as U+FFFD: the count is of the file's addresses.
TEST(EmailCells, AddressesTheFileHoldsAlikeCountOnce) {
  const Text table = u"email\r\n" + Text(u"a\xD800@b.ru", 7) + u"\r\n" + Text(u"a\xD801@b.ru", 7) + u"\r\n";
  const Converted c = Convert(table);
  ASSERT_EQ(c.rows.size(), 3u);
  EXPECT_EQ(c.rows[1], c.rows[2]);
  EXPECT_NE(std::find(c.log.begin(), c.log.end(), u"Уникальных телефонов: 0, уникальных email: 1"), c.log.end());
}

TEST(EmailCells, AHashedAddressIsThatOfItsCleanedText) {
  FixedHash hash;
  Convert(u"email\r\n ИВАН@ПОЧТА.РФ\u00A0\r\n", {.hash = &hash});
  ASSERT_EQ(hash.seen.size(), 2u);  // once from the text, once from its UTF-8
  EXPECT_EQ(hash.seen[0], ToUtf8(u"иван@почта.рф"));  // its digest from the system: hashing/tests
  EXPECT_EQ(hash.seen[1], hash.seen[0]);
}

// Header cells of real exports, and what they name.
TEST(HeaderCells, NameTheirKindOrAnOrdinaryColumn) {
  constexpr ColumnKind P = ColumnKind::Phone, E = ColumnKind::Email, N = ColumnKind::None;
  const struct {
    std::u16string_view cell;
    ColumnKind kind;
  } cases[] = {
      // A Russian CRM.
      {u"Рабочий телефон", P}, {u"Мобильный телефон", P}, {u"Домашний телефон", P}, {u"Телефон для рассылок", P},
      {u"Другой телефон", P}, {u"Рабочий прямой телефон", P}, {u"Рабочий e-mail", E}, {u"Частный e-mail", E},
      {u"E-mail для рассылок", E}, {u"Другой e-mail", E}, {u"Рабочий email", E}, {u"Личный email", E},
      {u"Другой email", E}, {u"Work Phone", P}, {u"Mobile", P}, {u"Home Phone", P}, {u"Work E-mail", E},
      {u"Home E-mail", E}, {u"Newsletters email", E},
      // Outlook in Russian and in English.
      {u"Телефон раб. 2", P}, {u"Телефон дом. 2", P}, {u"Основной телефон", P}, {u"Основной телефон организации", P},
      {u"Телефон в машине", P}, {u"Радиотелефон", P}, {u"Телефон переносной", P}, {u"Адрес эл. почты", E},
      {u"Адрес 2 эл. почты", E}, {u"Адрес 3 эл. почты", E}, {u"Тип эл. почты", N}, {u"Краткое имя эл. почты", N},
      {u"Business Phone", P}, {u"Business Phone 2", P}, {u"Home Phone 2", P}, {u"Mobile Phone", P},
      {u"Primary Phone", P}, {u"Other Phone", P}, {u"Car Phone", P}, {u"E-mail Address", E},
      {u"E-mail 2 Address", E}, {u"E-mail 3 Address", E}, {u"E-mail Type", N}, {u"E-mail Display Name", N},
      // Thunderbird.
      {u"Primary Email", E}, {u"Secondary Email", E}, {u"Mobile Number", P}, {u"Адрес электронной почты", E},
      {u"Альтернативный адрес электронной почты", E}, {u"Номер мобильного телефона", P},
      {u"Номер сотового телефона", P},
      // Google Contacts.
      {u"E-mail 1 - Value", E}, {u"Email 2 - Value", E}, {u"Phone 1 - Value", P}, {u"Phone 1 - Type", N},
      {u"E-mail 1 - Label", N},
      // Qualifiers on either side, in brackets, feminine forms, a colon.
      {u"Телефон мобильный", P}, {u"Email рабочий", E}, {u"Телефон (моб.)", P}, {u"Телефон (рабочий)", P},
      {u"Телефон (менеджера)", N}, {u"Телефон (факс)", N}, {u"Другая почта", E}, {u"Личная почта", E},
      {u"Рабочая почта", E}, {u"Моб. тел.", P}, {u"Мобильный номер", P}, {u"Телефон:", P}, {u"E-mail:", E},
      {u"Home Email", E}, {u"Other Email", E}, {u"Дополнительный телефон", P}, {u"Secondary Phone", P},
      {u"Radio Phone", P}, {u"Company Main Phone", P},
      // Numbers as people write them.
      {u"Телефон (2)", P}, {u"Телефон №2", P}, {u"Email #2", E}, {u"E-mail (2)", E}, {u"Телефон (2 шт.)", N},
      // Fax and pager columns, and other words.
      {u"Номер факса", N}, {u"Факс", N}, {u"Fax", N}, {u"Номер пейджера", N}, {u"Pager", N}, {u"Business Fax", N},
      {u"Телефон менеджера", N}, {u"Почтовый индекс", N}, {u"Номер", N}, {u"Рабочий", N},
  };
  for (const auto& c : cases) {
    const Converted got = Convert(u"Имя\t" + Text(c.cell) + u"\r\nИван\tx\r\n");
    const Text phone = c.kind == P ? u"1" : u"-1", email = c.kind == E ? u"1" : u"-1";
    ASSERT_GE(got.log.size(), 2u) << ToUtf8(c.cell);
    EXPECT_EQ(got.log[0], u"Найдена колонка phone: позиция " + phone) << ToUtf8(c.cell);
    EXPECT_EQ(got.log[1], u"Найдена колонка email: позиция " + email) << ToUtf8(c.cell);
  }
}

// Beside an exact name, the same name with a number is a further column of
// that kind; other listed names stay ordinary there.
TEST(HeaderCells, NumberedFormsOfAnExactNameJoinIt) {
  const Converted c = Convert(u"Phone\tPhone 2\tEmail\tEmail 2\tТелефон\r\n"
                              u"89000000001\t89000000002\ta@x.ru\tb@x.ru\t89000000003\r\n");
  EXPECT_EQ(c.rows, (StringList{u"\"Phone\",\"Email\",\"Телефон\"", u"\"79000000001\",\"a@x.ru\",\"89000000003\"",
                                u"\"79000000001\",\"b@x.ru\",\"89000000003\"", u"\"79000000002\",\"a@x.ru\",\"89000000003\"",
                                u"\"79000000002\",\"b@x.ru\",\"89000000003\""}));
  EXPECT_EQ(StringList(c.log.begin(), c.log.begin() + 5),
            (StringList{u"Найдена колонка phone: позиция 0", u"Найдена колонка email: позиция 2",
                        u"Телефоны взяты из колонок: \"Phone\" (позиция 0), \"Phone 2\" (позиция 1)",
                        u"Email взяты из колонок: \"Email\" (позиция 2), \"Email 2\" (позиция 3)",
                        u"Колонка \"Телефон\" (позиция 4) не использована: есть колонка phone"}));
}

}  // namespace
}  // namespace ap
