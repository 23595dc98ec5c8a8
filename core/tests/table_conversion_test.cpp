/*
 * Converts small tables and compares the rows and the Russian log lines that come back, mostly in
 * full. Tables are written in a notation where {TAB}, {Q} and {SP} stand for a tab, a quote and a
 * blank, expanded before the conversion and in the expected rows. Expected logs are put together
 * from the lines a test is about and the closing block that Totals builds. ProcessTable also
 * converts the same table as UTF-8 and throws on a difference, so the tests cover both readings.
 * In the log, columns are counted from 0 and data rows from 1.
 */
#include "core/table_conversion.h"

#include <gtest/gtest.h>

#include "core/text_format.h"
#include "notation.h"
#include "support/list_conversion.h"

namespace ap {
namespace {

using testing::Expand;
using testing::ExpandAll;
using testing::ProcessTable;

struct Conversion {
  StringList rows;
  StringList log;
};

Conversion Convert(const StringList& lines) {
  // Both lists start with old content, so a conversion that appended to them instead of replacing
  // it would fail the comparisons.
  Conversion c{{u"stale row"}, {u"stale log line"}};
  ProcessTable(lines, c.rows, c.log);
  return c;
}

// Lists of literals come here and have their notation expanded. A StringList goes to the overload
// above unchanged, which suits text that is built in code.
Conversion Convert(std::initializer_list<std::u16string_view> lines) { return Convert(ExpandAll(lines)); }

// The block that ends the log of a table whose columns were found. `rows` leaves out the header
// row. `phones` and `emails` count values row by row, and where the table has columns of both
// kinds, a row written with an empty field counts one for it; the unique counts leave empty fields
// out.
StringList Totals(int rows, int skipped, int phones, int emails, int uniquePhones, int uniqueEmails) {
  StringList lines = {u"--- ИТОГИ ОБРАБОТКИ ---",
                      Concat(u"Всего строк в новой таблице: ", rows),
                      Concat(u"Пропущено строк: ", skipped),
                      Concat(u"Всего телефонов: ", phones),
                      Concat(u"Всего email: ", emails),
                      Concat(u"Уникальных телефонов: ", uniquePhones, u", уникальных email: ", uniqueEmails)};
  // Exactly 100 rows give no warning, so the block is seven lines long below that number and six
  // from it on.
  if (rows < 100) lines.push_back(u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100");
  return lines;
}

// Takes `head` by value, so a caller's list stays as it was.
StringList Join(StringList head, const StringList& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The middle of a rejection line: the row's number goes before it, the value and the closing quote
// after it.
const Text kRejectedPhone = u": невалидный телефон \"";
const Text kRejectedEmail = u": невалидный email \"";

// Row 1 has two phones and two addresses and gives 2 x 2 = 4 rows; rows 2, 4 and 5 give one each,
// 7 in all. Row 2 has no valid address and row 4 has no address cell, yet both log one email, the
// empty one, so the total is 2 + 1 + 1 + 1 = 5 with 3 unique.
TEST(ProcessTable, ConvertsTheWorkedExampleRowByRowWithEveryLogLine) {
  const Conversion c = Convert({
      u"id{TAB}Phone{TAB}EMAIL{TAB}note",
      u"1{TAB}8 (900) 000-00-01; +7 900 000-00-02{TAB}IVAN@Example.RU, petr@example.com{TAB}first",
      u"2{TAB}12-34, 8 900 000 00 03, 555{TAB}nomail{TAB}12{Q} screen",
      u"3{TAB}{TAB}{TAB}x",
      u"4{TAB}8 900 000-00-04",
      u"5{TAB}{TAB}anna@example.org{TAB}y",
  });
  EXPECT_EQ(c.rows, ExpandAll({
                        u"{Q}id{Q},{Q}Phone{Q},{Q}EMAIL{Q},{Q}note{Q}",
                        u"{Q}1{Q},{Q}79000000001{Q},{Q}ivan@example.ru{Q},{Q}first{Q}",
                        u"{Q}1{Q},{Q}79000000001{Q},{Q}petr@example.com{Q},{Q}first{Q}",
                        u"{Q}1{Q},{Q}79000000002{Q},{Q}ivan@example.ru{Q},{Q}first{Q}",
                        u"{Q}1{Q},{Q}79000000002{Q},{Q}petr@example.com{Q},{Q}first{Q}",
                        u"{Q}2{Q},{Q}79000000003{Q},{Q}{Q},{Q}12{Q}{Q}{SP}screen{Q}",
                        u"{Q}4{Q},{Q}79000000004{Q},{Q}{Q},{Q}{Q}",  // cut short: its missing cells are empty
                        u"{Q}5{Q},{Q}{Q},{Q}anna@example.org{Q},{Q}y{Q}",
                    }));
  // The rejected values of a cell are logged from the last to the first: 555 stands before 12-34.
  // A phone is quoted as it was cut, with the blank after the comma, while an address is trimmed.
  EXPECT_EQ(c.log, (StringList{
                       u"Найдена колонка phone: позиция 1",
                       u"Найдена колонка email: позиция 2",
                       u"Строка 1: обработано - телефонов: 2, email: 2, создано строк: 4",
                       u"Строка 2: невалидный телефон \" 555\" - удален",
                       u"Строка 2: невалидный телефон \"12-34\" - удален",
                       u"Строка 2: невалидный email \"nomail\" - удален",
                       u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1",
                       u"Строка 3: пропущена (нет валидных телефонов или email)",
                       u"Строка 4: обработано - телефонов: 1, email: 1, создано строк: 1",
                       u"Строка 5: обработано - телефонов: 1, email: 1, создано строк: 1",
                       u"--- ИТОГИ ОБРАБОТКИ ---",
                       u"Всего строк в новой таблице: 7",
                       u"Пропущено строк: 1",
                       u"Всего телефонов: 5",
                       u"Всего email: 5",
                       u"Уникальных телефонов: 4, уникальных email: 3",
                       u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100",
                   }));
}

// Without a header line there is nothing to look for columns in, so the log ends at the error,
// without positions or totals.
TEST(ProcessTable, EmptySourceWritesOneErrorAndNoRows) {
  const Conversion c = Convert(StringList{});
  EXPECT_TRUE(c.rows.empty());
  EXPECT_EQ(c.log, StringList{u"ОШИБКА: Входные данные пусты"});
}

// The exact names, letter case aside; then the lists, which trim and
// normalise; then what a table without either is told.
TEST(ProcessTable, FindsColumnsByExactNameFirstThenByTheLists) {
  const Text missing = u"ОШИБКА: Не найдены обязательные колонки \"phone\" или \"email\"";
  // Quotes around a header cell are taken off before names are compared, but blanks are not:
  // {SP}phone fails the exact comparison, is then found by the lists, and so gets the extra line
  // naming its source. With two exact phone columns the one at position 2 is used and the one at 0
  // is reported.
  const struct {
    std::u16string_view header;
    // -1 stands for a kind without a column, and the log prints it as it is.
    int phone, email;
    StringList between;  // the lines after messages 2 and 3
  } cases[] = {
      {u"PHONE{TAB}Email", 0, 1, {}},
      {u"x{TAB}email{TAB}y{TAB}pHoNe", 3, 1, {}},
      {u"{Q}phone{Q}{TAB}{Q}email{Q}", 0, 1, {}},
      {u"{SP}phone{TAB}email", 0, 1, ExpandAll({u"Телефоны взяты из колонок: {Q}{SP}phone{Q} (позиция 0)"})},
      {u"phone{SP}{TAB}email", 0, 1, ExpandAll({u"Телефоны взяты из колонок: {Q}phone{SP}{Q} (позиция 0)"})},
      {u"телефон{TAB}email", 0, 1, ExpandAll({u"Телефоны взяты из колонок: {Q}телефон{Q} (позиция 0)"})},
      {u"phone{TAB}mail", 0, 1, ExpandAll({u"Email взяты из колонок: {Q}mail{Q} (позиция 1)"})},
      {u"phone{TAB}x{TAB}phone{TAB}email", 2, 3,
       ExpandAll({u"Колонка {Q}phone{Q} (позиция 0) не использована: есть колонка phone"})},
      {u"phone{TAB}x", 0, -1, {u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны"}},
      {u"E-mail", -1, 0,
       ExpandAll({u"Email взяты из колонок: {Q}E-mail{Q} (позиция 0)",
                  u"ВНИМАНИЕ: Не найдена колонка phone - в файле будут только email"})},
      {u"", -1, -1, {missing, u"Заголовки таблицы: "}},
      {u"ИНН{TAB}Имя{TAB}Контакт", -1, -1, ExpandAll({missing, u"Заголовки таблицы: {Q}ИНН{Q}, {Q}Имя{Q}, {Q}Контакт{Q}"})},
  };
  for (const auto& k : cases) {
    const Conversion c = Convert({k.header});
    StringList expected = Join({Concat(u"Найдена колонка phone: позиция ", k.phone),
                                Concat(u"Найдена колонка email: позиция ", k.email)},
                               k.between);
    // With neither kind found the conversion ends after the list of headers: no totals and not
    // even a header row. With one kind or both, a table without data rows still gives its header
    // row and totals of zero.
    if (k.phone < 0 && k.email < 0) {
      EXPECT_TRUE(c.rows.empty()) << ToUtf8(k.header);
    } else {
      expected = Join(expected, Totals(0, 0, 0, 0, 0, 0));
      EXPECT_EQ(c.rows.size(), 1u) << ToUtf8(k.header);
    }
    EXPECT_EQ(c.log, expected) << ToUtf8(k.header);
  }
}

// Several columns of a kind, named by the lists: their values are joined in
// column order and validated as one list; the result holds them in the first
// one's place, headed with the name the service reads, and leaves the others out.
TEST(ProcessTable, JoinsTheValuesOfEveryListedColumnInColumnOrder) {
  // The second sources, at positions 3 and 5, add to the first: row 1 has the phones ending in 01
  // and 02 and the addresses a and b, so it gives four rows. Rows 2 and 3 end early; the cells
  // they do not reach count as empty, which matters here because the columns joined lie far apart.
  const Conversion c = Convert({
      u"id{TAB}Телефон{TAB}E-mail{TAB}Мобильный телефон{TAB}note{TAB}Эл. почта",
      u"1{TAB}8 900 000-00-01{TAB}A@x.ru{TAB}9000000002; 12-34{TAB}n1{TAB}b@x.ru, нет",
      u"2{TAB}{TAB}c@x.ru",  // reaches the first sources only
      u"3{TAB}9000000003",   // reaches the first phone column only
  });
  EXPECT_EQ(c.rows, ExpandAll({
                        u"{Q}id{Q},{Q}phone{Q},{Q}email{Q},{Q}note{Q}",
                        u"{Q}1{Q},{Q}79000000001{Q},{Q}a@x.ru{Q},{Q}n1{Q}",
                        u"{Q}1{Q},{Q}79000000001{Q},{Q}b@x.ru{Q},{Q}n1{Q}",
                        u"{Q}1{Q},{Q}79000000002{Q},{Q}a@x.ru{Q},{Q}n1{Q}",
                        u"{Q}1{Q},{Q}79000000002{Q},{Q}b@x.ru{Q},{Q}n1{Q}",
                        u"{Q}2{Q},{Q}{Q},{Q}c@x.ru{Q},{Q}{Q}",
                        u"{Q}3{Q},{Q}79000000003{Q},{Q}{Q},{Q}{Q}",
                    }));
  // The phones add up to 2 + 1 + 1 = 4, of which row 2's is the empty one, so three are unique;
  // the addresses come out the same way through row 3.
  EXPECT_EQ(c.log, Join(ExpandAll({
                            u"Найдена колонка phone: позиция 1",
                            u"Найдена колонка email: позиция 2",
                            u"Телефоны взяты из колонок: {Q}Телефон{Q} (позиция 1), {Q}Мобильный телефон{Q} (позиция 3)",
                            u"Email взяты из колонок: {Q}E-mail{Q} (позиция 2), {Q}Эл. почта{Q} (позиция 5)",
                            u"Строка 1: невалидный телефон {Q}{SP}12-34{Q} - удален",
                            u"Строка 1: невалидный email {Q}нет{Q} - удален",
                            u"Строка 1: обработано - телефонов: 2, email: 2, создано строк: 4",
                            u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1",
                            u"Строка 3: обработано - телефонов: 1, email: 1, создано строк: 1",
                        }),
                        Totals(6, 0, 4, 4, 3, 3)));
}

// The exact names come first: listed cells of that kind stay ordinary columns,
// and the log says so for each, an earlier exact cell included.
TEST(ProcessTable, ListedColumnsBesideAnExactNameAreCopiedAndReported) {
  // The columns used are the exact ones at positions 3 and 4. The values in the others are copied
  // as they stand: 9000000001 and 9000000002 are valid phones but do not get the leading 7, and no
  // rows are made from them.
  const Conversion c = Convert({u"phone{TAB}Телефон{TAB}E-mail{TAB}phone{TAB}email",
                                u"9000000001{TAB}9000000002{TAB}x@y.ru{TAB}8 900 000-00-03{TAB}A@B.ru"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}phone{Q},{Q}Телефон{Q},{Q}E-mail{Q},{Q}phone{Q},{Q}email{Q}",
                               u"{Q}9000000001{Q},{Q}9000000002{Q},{Q}x@y.ru{Q},{Q}79000000003{Q},{Q}a@b.ru{Q}"}));
  EXPECT_EQ(StringList(c.log.begin(), c.log.begin() + 5),
            ExpandAll({u"Найдена колонка phone: позиция 3", u"Найдена колонка email: позиция 4",
                       u"Колонка {Q}phone{Q} (позиция 0) не использована: есть колонка phone",
                       u"Колонка {Q}Телефон{Q} (позиция 1) не использована: есть колонка phone",
                       u"Колонка {Q}E-mail{Q} (позиция 2) не использована: есть колонка email"}));
}

// A list of phones alone, or of addresses alone, is converted: the rows as
// with an empty cell of the other kind, but with no column for it, and the
// kind it has no column of counts none.
TEST(ProcessTable, ATableWithOneKindIsConvertedWithoutTheOtherColumn) {
  // Rows 2 and 3 both lack a phone but are skipped for different reasons. Row 2 has its cells and
  // they are empty; row 3 is a single cell under a header of three and is not read for values at
  // all.
  const Conversion phones = Convert({u"ФИО{TAB}Мобильный{TAB}Рабочий телефон",
                                     u"Анна{TAB}+7 900 000 00 01{TAB}8 (495) 000-00-02",
                                     u"Борис{TAB}{TAB}",
                                     u"Вера",
                                     u"Глеб{TAB}9000000003"});
  EXPECT_EQ(phones.rows, ExpandAll({u"{Q}ФИО{Q},{Q}phone{Q}", u"{Q}Анна{Q},{Q}79000000001{Q}",
                                    u"{Q}Анна{Q},{Q}74950000002{Q}", u"{Q}Глеб{Q},{Q}79000000003{Q}"}));
  // Here email counts 0 in each row, unlike in a table with both columns, where an empty address
  // counts one.
  EXPECT_EQ(phones.log,
            Join(ExpandAll({u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция -1",
                            u"Телефоны взяты из колонок: {Q}Мобильный{Q} (позиция 1), {Q}Рабочий телефон{Q} (позиция 2)",
                            u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны",
                            u"Строка 1: обработано - телефонов: 2, email: 0, создано строк: 2",
                            u"Строка 2: пропущена (нет валидных телефонов или email)",
                            u"Строка 3: пропущена (недостаточно колонок)",  // one cell: a fragment
                            u"Строка 4: обработано - телефонов: 1, email: 0, создано строк: 1"}),
                 Totals(3, 2, 3, 0, 3, 0)));

  const Conversion emails = Convert({u"Email{TAB}Имя", u"X@Y.ru{TAB}Анна", u"нет{TAB}Борис"});
  // A column found by its exact name keeps its own spelling in the header, here Email; one found
  // by the lists is renamed, as Мобильный was to phone above.
  EXPECT_EQ(emails.rows, ExpandAll({u"{Q}Email{Q},{Q}Имя{Q}", u"{Q}x@y.ru{Q},{Q}Анна{Q}"}));
  EXPECT_EQ(emails.log[2], u"ВНИМАНИЕ: Не найдена колонка phone - в файле будут только email");
  EXPECT_EQ(emails.log[3], u"Строка 1: обработано - телефонов: 0, email: 1, создано строк: 1");
  EXPECT_EQ(emails.log[9], u"Всего телефонов: 0");
  EXPECT_EQ(emails.log[10], u"Всего email: 1");
}

// Each source cell is split on its own: a quote that opens in one and one
// that closes in the next make no value of the two.
TEST(ProcessTable, EachSourceCellIsSplitOnItsOwn) {
  // Put together before splitting, the two phone cells would read as one quoted value with a
  // separator inside it and be lost; split apart, each loses its stray quote and gives a phone.
  const Conversion c = Convert({u"Телефон{TAB}Мобильный{TAB}email", u"{SP}{Q}9000000001{TAB}9000000002{Q}{SP}{TAB}a@b.ru"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}phone{Q},{Q}email{Q}", u"{Q}79000000001{Q},{Q}a@b.ru{Q}", u"{Q}79000000002{Q},{Q}a@b.ru{Q}"}));
  EXPECT_EQ(c.log[3], u"Строка 1: обработано - телефонов: 2, email: 1, создано строк: 2");
}

// A repeated header found by the lists differs from a repeated exact name: the lists use each of
// the columns, the exact name just the rightmost.
TEST(ProcessTable, OddHeadersGiveAResultAndLoseNoValueSilently) {
  // Two identical listed headers: both are sources.
  Conversion c = Convert({u"Телефон{TAB}Телефон{TAB}email", u"9000000001{TAB}9000000002{TAB}a@b.ru"});
  EXPECT_EQ(c.log[2], Expand(u"Телефоны взяты из колонок: {Q}Телефон{Q} (позиция 0), {Q}Телефон{Q} (позиция 1)"));
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}phone{Q},{Q}email{Q}", u"{Q}79000000001{Q},{Q}a@b.ru{Q}", u"{Q}79000000002{Q},{Q}a@b.ru{Q}"}));

  // An empty header cell is an ordinary column.
  c = Convert({u"{TAB}ТЕЛЕФОН{TAB}{TAB}ЁMAIL", u"x{TAB}9000000001{TAB}y{TAB}a@b.ru"});
  // The header ЁMAIL begins with a Cyrillic letter and is still found as an email column. The two
  // empty headers stay in place with their values.
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}{Q},{Q}phone{Q},{Q}{Q},{Q}email{Q}", u"{Q}x{Q},{Q}79000000001{Q},{Q}y{Q},{Q}a@b.ru{Q}"}));

  // A header line of 10,000 cells that names nothing: the first 20 named.
  Text wide;
  for (int k = 0; k < 10000; ++k) AppendAll(wide, k > 0 ? u"\t" : u"", u"c", k);
  c = Convert(StringList{wide, u"9000000001"});
  // The two positions of -1, the error and the list of headers. The data row leaves no line, as
  // the conversion stops at the header.
  ASSERT_EQ(c.log.size(), 4u);
  // The list stops after c19 and ends in an ellipsis, so a very wide table cannot fill the log.
  EXPECT_TRUE(c.log[3].starts_with(u"Заголовки таблицы: \"c0\", \"c1\", "));
  EXPECT_TRUE(c.log[3].ends_with(u", \"c19\", …"));

  // 10,000 listed phone columns: every value of a row is read.
  Text phones, row;
  // Each phone cell brings its own tab, so the email column lands behind them at position 10000
  // and the address lines up with it.
  for (int k = 0; k < 10000; ++k) {
    AppendAll(phones, u"Телефон ", k, u"\t");
    AppendAll(row, 9000000000LL + k, u"\t");
  }
  c = Convert(StringList{phones + u"email", row + u"a@b.ru"});
  // One address with 10,000 different phones, plus the header row. The last phone is 9000000000 +
  // 9999, written with the leading 7.
  EXPECT_EQ(c.rows.size(), 10001u);
  EXPECT_EQ(c.rows.back(), u"\"79000009999\",\"a@b.ru\"");
}

TEST(ProcessTable, RightmostOfRepeatedColumnsIsUsedAndEarlierOnesAreCopied) {
  const Conversion c = Convert({u"phone{TAB}email{TAB}x{TAB}phone", u"keep me{TAB}a@b.ru{TAB}y{TAB}89001112233"});
  EXPECT_EQ(c.log[0], u"Найдена колонка phone: позиция 3");
  // The first phone column holds no phone and is copied without being checked, so its text causes
  // no rejection.
  EXPECT_EQ(c.rows[1], Expand(u"{Q}keep me{Q},{Q}a@b.ru{Q},{Q}y{Q},{Q}79001112233{Q}"));
}

// Spreadsheets leave trailing empty cells out: a row cut short is read with
// them empty when it reaches a source column. An empty line, a fragment
// without a tab and a row that reaches no source are skipped, and every one
// keeps its number.
TEST(ProcessTable, ShortRowsThatReachASourceAreFilledUpAndOthersSkipped) {
  // Row 4 ends at the phone and row 5 at the address, before the last column, and both are
  // converted. Row 6 is a valid phone on its own, but a single cell cannot be placed under a
  // header of four, so it is skipped. Row 7 reaches the email column, though with an empty cell,
  // and is therefore skipped for having no valid value.
  const Conversion c = Convert({u"a{TAB}email{TAB}phone{TAB}b", u"", u"{SP}{SP}", u"x{TAB}y", u"1{TAB}{TAB}9001112233",
                                u"2{TAB}c@d.ru", u"9001112233", u"3{TAB}"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}a{Q},{Q}email{Q},{Q}phone{Q},{Q}b{Q}", u"{Q}1{Q},{Q}{Q},{Q}79001112233{Q},{Q}{Q}",
                               u"{Q}2{Q},{Q}c@d.ru{Q},{Q}{Q},{Q}{Q}"}));
  // Five rows are skipped: 1, 2, 3, 6 and 7. The phones total 2 because row 5 counts its empty
  // one, and 1 unique remains; the addresses do the same through row 4.
  EXPECT_EQ(c.log, Join({u"Найдена колонка phone: позиция 2", u"Найдена колонка email: позиция 1",
                         u"Строка 1: пропущена (недостаточно колонок)",
                         u"Строка 2: пропущена (недостаточно колонок)",
                         u"Строка 3: невалидный email \"y\" - удален",
                         u"Строка 3: пропущена (нет валидных телефонов или email)",
                         u"Строка 4: обработано - телефонов: 1, email: 1, создано строк: 1",
                         u"Строка 5: обработано - телефонов: 1, email: 1, создано строк: 1",
                         u"Строка 6: пропущена (недостаточно колонок)",
                         u"Строка 7: пропущена (нет валидных телефонов или email)"},
                        Totals(2, 5, 2, 2, 1, 1)));
  // A header of one cell: a row of one cell is not cut short.
  EXPECT_EQ(Convert({u"Телефон", u"9001112233"}).rows, ExpandAll({u"{Q}phone{Q}", u"{Q}79001112233{Q}"}));
}

// Tables pasted together bring their header line along as data. It gets no special treatment: the
// words phone and email fail as values, and the row is skipped for having none left. Phones are
// rejected before addresses in the log.
TEST(ProcessTable, RepeatedHeaderLineAsDataRejectsBothValues) {
  const Conversion c = Convert({u"phone{TAB}email", u"phone{TAB}email"});
  EXPECT_EQ(c.rows.size(), 1u);
  EXPECT_EQ(c.log, Join({u"Найдена колонка phone: позиция 0", u"Найдена колонка email: позиция 1",
                         u"Строка 1" + kRejectedPhone + u"phone\" - удален",
                         u"Строка 1" + kRejectedEmail + u"email\" - удален",
                         u"Строка 1: пропущена (нет валидных телефонов или email)"},
                        Totals(0, 1, 0, 0, 0, 0)));
}

// Once trimmed, the phone cell splits into five parts, of which the one between the two commas and
// the one after the last semicolon are empty: two rejections and three phones. The address cell
// also has five parts, three of them empty or blank, which leaves two. That makes 3 x 2 = 6 rows.
TEST(ProcessTable, ValueListsSplitAtCommasAndSemicolonsAlike) {
  const Conversion c = Convert({u"phone{TAB}email",
                                u"{SP}9001112233;8 900 111-22-44,,+7 900 1112255;{SP}{TAB}B@X.RU;;{SP},c@x.ru;"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}phone{Q},{Q}email{Q}",
                               u"{Q}79001112233{Q},{Q}b@x.ru{Q}", u"{Q}79001112233{Q},{Q}c@x.ru{Q}",
                               u"{Q}79001112244{Q},{Q}b@x.ru{Q}", u"{Q}79001112244{Q},{Q}c@x.ru{Q}",
                               u"{Q}79001112255{Q},{Q}b@x.ru{Q}", u"{Q}79001112255{Q},{Q}c@x.ru{Q}"}));
  // The cell is trimmed before splitting; empty phone values are rejected, empty
  // addresses dropped silently.
  EXPECT_EQ(c.log[2], u"Строка 1" + kRejectedPhone + u"\" - удален");
  EXPECT_EQ(c.log[3], u"Строка 1" + kRejectedPhone + u"\" - удален");
  EXPECT_EQ(c.log[4], u"Строка 1: обработано - телефонов: 3, email: 2, создано строк: 6");
}

// Every form of an address, through the whole conversion: values_test.cpp.
TEST(ProcessTable, AddressesAreLowerCasedTrimmedAndMustBeOnesTheServiceMatches) {
  // Trimming takes control characters and no-break spaces off both ends as well as blanks, and
  // letters are lower-cased in Cyrillic too. Rows 1, 2 and 6 have no valid address and give no
  // row.
  const Conversion c = Convert({
      u"phone{TAB}email",
      u"{TAB}@",
      u"{TAB}ENDS@",
      u"{TAB}\u0001 Mixed@Case.RU{SP}\u001F",
      u"{TAB}ИВАН@ПОЧТА.РФ",
      u"{TAB}\u00A0x@y.ru\u00A0",
      u"{TAB}NoAt, {SP}{SP},Also-None",
  });
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}phone{Q},{Q}email{Q}", u"{Q}{Q},{Q}mixed@case.ru{Q}", u"{Q}{Q},{Q}иван@почта.рф{Q}",
                               u"{Q}{Q},{Q}x@y.ru{Q}"}));
  EXPECT_EQ(c.log[2], u"Строка 1" + kRejectedEmail + u"@\" - удален");
  EXPECT_EQ(c.log[4], u"Строка 2" + kRejectedEmail + u"ends@\" - удален");
  EXPECT_EQ(c.log[9], u"Строка 6" + kRejectedEmail + u"also-none\" - удален");
  EXPECT_EQ(c.log[10], u"Строка 6" + kRejectedEmail + u"noat\" - удален");
  EXPECT_EQ(c.log[11], u"Строка 6: пропущена (нет валидных телефонов или email)");
}

TEST(ProcessTable, QuotesAreDoubledInEveryFieldHeaderIncluded) {
  // Quotes around a whole cell are taken off, as from the phone. The last cell begins with a
  // blank, so its quotes are content: three before the Q become six, and two after it become four,
  // followed by the quote that closes the field.
  const Conversion c = Convert({u"a{Q}b{TAB}phone{TAB}email{TAB}c{Q}d",
                                u"x{Q}y{TAB}{Q}9001112233{Q}{TAB}q@x.ru{TAB}{SP}{Q}{Q}{Q}Q{Q}{Q}"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}a{Q}{Q}b{Q},{Q}phone{Q},{Q}email{Q},{Q}c{Q}{Q}d{Q}",
                               u"{Q}x{Q}{Q}y{Q},{Q}79001112233{Q},{Q}q@x.ru{Q},{Q}{SP}{Q}{Q}{Q}{Q}{Q}{Q}Q{Q}{Q}{Q}{Q}{Q}"}));
}

// In row 1 text follows the closing quote, and in row 2 the quote is never closed. Read as the
// start of a quoted field, it could take the tab and the cells after it along, and the phone and
// the address would no longer stand under their headers. The quote is kept as part of the name
// instead.
TEST(ProcessTable, ACellThatOnlyBeginsWithAQuoteKeepsTheRowsCellsInPlace) {
  // As a spreadsheet copies a company name: no quoting of its own around it.
  const Conversion c = Convert({u"id{TAB}company{TAB}phone{TAB}email",
                                u"5{TAB}{Q}Север{Q}{SP}ООО{TAB}8 900 000-00-01; +7 900 000-00-02{TAB}Info@Sever.RU",
                                u"6{TAB}{Q}Север ООО{TAB}9000000003{TAB}a@b.ru"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}id{Q},{Q}company{Q},{Q}phone{Q},{Q}email{Q}",
                               u"{Q}5{Q},{Q}{Q}{Q}Север{Q}{Q}{SP}ООО{Q},{Q}79000000001{Q},{Q}info@sever.ru{Q}",
                               u"{Q}5{Q},{Q}{Q}{Q}Север{Q}{Q}{SP}ООО{Q},{Q}79000000002{Q},{Q}info@sever.ru{Q}",
                               u"{Q}6{Q},{Q}{Q}{Q}Север ООО{Q},{Q}79000000003{Q},{Q}a@b.ru{Q}"}));
  EXPECT_EQ(c.log, Join({u"Найдена колонка phone: позиция 2", u"Найдена колонка email: позиция 3",
                         u"Строка 1: обработано - телефонов: 2, email: 1, создано строк: 2",
                         u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1"},
                        Totals(3, 0, 3, 2, 3, 2)));
}

// A quoted value keeps its separator: one value, which as an address the
// service cannot match.
TEST(ProcessTable, SemicolonInsideAQuotedValueBecomesACommaAndStaysInTheValue) {
  // The blank keeps the cell from being quoted as a whole; trimmed, it starts with a quote.
  const Conversion c = Convert({u"phone{TAB}email", u"{TAB}{SP}{Q}a;b@x.ru{Q};c@x.ru"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}phone{Q},{Q}email{Q}", u"{Q}{Q},{Q}c@x.ru{Q}"}));
  // The log shows the value as it was checked: without its quotes and with the semicolon already
  // turned into a comma.
  EXPECT_EQ(c.log[2], u"Строка 1" + kRejectedEmail + u"a,b@x.ru\" - удален");
}

// The tab at the end of row 1 makes an empty fifth cell, and all five are written under a header
// of three. Row 2 is filled up to the header's three, not to the longest row.
TEST(ProcessTable, DataRowsKeepTheirOwnNumberOfFields) {
  const Conversion c = Convert({u"phone{TAB}email{TAB}c", u"9001112233{TAB}a@b.ru{TAB}1{TAB}2{TAB}", u"9001112233{TAB}a@b.ru"});
  EXPECT_EQ(c.rows, ExpandAll({u"{Q}phone{Q},{Q}email{Q},{Q}c{Q}",
                               u"{Q}79001112233{Q},{Q}a@b.ru{Q},{Q}1{Q},{Q}2{Q},{Q}{Q}",
                               u"{Q}79001112233{Q},{Q}a@b.ru{Q},{Q}{Q}"}));  // one cell short: filled up
}

// The phone stays the outer loop even where the email column lies to its left, so the order of the
// rows does not depend on the order of the columns.
TEST(ProcessTable, EveryPhoneIsPairedWithEveryAddressPhoneOuter) {
  const Conversion c = Convert({u"e{TAB}mid{TAB}EMAIL{TAB}x{TAB}PHONE",
                                u"-{TAB}m{TAB}m1@x.ru, m2@x.ru{TAB}{Q}q{Q}{TAB}9000000001, 9000000002, 9000000003"});
  ASSERT_EQ(c.rows.size(), 7u);
  // For each result row, the last digit of its phone and the name in its address.
  const char16_t* order[][2] = {{u"1", u"m1"}, {u"1", u"m2"}, {u"2", u"m1"}, {u"2", u"m2"}, {u"3", u"m1"}, {u"3", u"m2"}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(c.rows[i + 1], Expand(Text(u"{Q}-{Q},{Q}m{Q},{Q}") + order[i][1] + u"@x.ru{Q},{Q}q{Q},{Q}790000000" +
                                    u"0" + order[i][0] + u"{Q}"));
  }
  EXPECT_EQ(c.log[2], u"Строка 1: обработано - телефонов: 3, email: 2, создано строк: 6");
}

TEST(ProcessTable, WarnsBelowOneHundredDataRowsOnly) {
  for (const int count : {99, 100}) {
    StringList lines = {u"phone\temail"};
    // Gives the ten digits 9100000000 and up, different in each row, with an empty address after
    // the tab.
    for (int i = 0; i < count; ++i) lines.push_back(Concat(u"9", 100000000 + i, u"\t"));
    const Conversion c = Convert(lines);
    EXPECT_EQ(c.rows.size(), static_cast<std::size_t>(count) + 1);
    // The addresses count one empty value per row but no unique one.
    const StringList totals = Totals(count, 0, count, count, count, 0);
    // Compares as many lines from the end as are expected. At 100 rows that is six, so a warning
    // that should not be there would shift the lines and fail the test.
    EXPECT_EQ(StringList(c.log.end() - static_cast<std::ptrdiff_t>(totals.size()), c.log.end()), totals);
  }
}

TEST(ProcessTable, CountsTheDistinctValuesWrittenAsTheServiceCountsThem) {
  // One customer many times over, in several spellings; empty fields and
  // rejected values are no values of the file.
  const Conversion c = Convert({u"phone{TAB}email",
                                u"8 900 000-00-01{TAB}Anna@Example.RU",
                                u"+7 (900) 000-00-01; 9000000001{TAB}{SP}anna@example.ru{SP}, Анна@Example.ru",
                                u"9000000002{TAB}",
                                u"12-34{TAB}boris@example.ru",
                                u"{TAB}нет почты"});
  // Counted from the end, past the warning that closes the log. The addresses are anna, анна and
  // boris; the Latin and the Cyrillic spelling are two different ones. The spellings of the first
  // phone all come down to 79000000001, so two phones remain.
  EXPECT_EQ(c.log[c.log.size() - 2], u"Уникальных телефонов: 2, уникальных email: 3");
  // Rows 1 to 4 give 1 + 2 + 1 + 1, where row 3 counts its empty address. Row 5 is skipped and
  // adds nothing, and its rejected text is not counted.
  EXPECT_EQ(c.log[c.log.size() - 3], u"Всего email: 5");
}

// Row 1 keeps its phone though x is no address, row 2 is empty and skipped, row 3 has an address
// alone. Both totals are therefore 2, one real value and one empty, and the summary's count of
// rows leaves out the header that the list has as its first element.
TEST(ConvertTable, SummarizesWhatItConverted) {
  StringList rows, log;
  const ConversionSummary summary =
      ProcessTable(ExpandAll({u"phone{TAB}email", u"9001112233{TAB}x", u"", u"{TAB}a@b.ru"}), rows, log);
  EXPECT_TRUE(summary.columnsFound);
  EXPECT_EQ(summary.resultRows, 2);
  EXPECT_EQ(summary.skippedRows, 1);
  EXPECT_EQ(summary.totalPhones, 2);
  EXPECT_EQ(summary.totalEmails, 2);
  EXPECT_EQ(rows.size(), 3u);
}

TEST(ConvertTable, SummaryTellsWhenTheColumnsWereNotFound) {
  StringList rows, log;
  EXPECT_FALSE(ProcessTable({}, rows, log).columnsFound);
  // The header cell contains a word for phones but is not a name the lists know, so the valid
  // phone and address below it are not converted: columns are chosen by header, not by content.
  const ConversionSummary summary = ProcessTable({u"телефоны клиентов\tадрес", u"9001112233\ta@b.ru"}, rows, log);
  EXPECT_FALSE(summary.columnsFound);
  EXPECT_EQ(summary.resultRows, 0);
  EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace ap
