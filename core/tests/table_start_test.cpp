// Tables as real exports write them: quoted cells with line breaks in tab
// text, a title above the header, a list without one, quotes left open.
#include "core/table_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/parallel_conversion.h"
#include "core/table_file.h"
#include "core/text_format.h"
#include "core/utf8.h"
#include "notation.h"
#include "support/list_conversion.h"

namespace ap {
namespace {

using testing::Expand;
using testing::ExpandAll;
using testing::LinesOfLog;
using testing::RowsOfFile;
using testing::StringSink;

// What one conversion leaves behind, already cut into lines, so that a failed comparison shows the
// row or log entry that differs.
struct Converted {
  StringList rows, log;
};

// The text as the clipboard gives it, and the same text as a tab-separated file.
Converted ConvertText(TextView text) {
  StringSink rows, log;
  ConvertTable(text, rows, log);
  // A conversion that finds no usable columns writes nothing at all. The check keeps that apart
  // from a written table: rows is then an empty list, and a case states it as {}.
  return {rows.text.empty() ? StringList{} : RowsOfFile(rows.text), LinesOfLog(log.text)};
}

Converted ConvertFile(const std::string& bytes) {
  StringSink rows, log;
  // The format is worked out from the bytes and not handed over by the test, so these checks also
  // depend on the tabs or semicolons being recognised.
  ConvertTableFile(bytes, DetectTableFormat(bytes), rows, log);
  return {rows.text.empty() ? StringList{} : RowsOfFile(rows.text), LinesOfLog(log.text)};
}

// The log without its totals: what the rows told.
StringList Told(const StringList& log) {
  // Matches the heading as a whole line. If the heading is absent, find returns the end and the
  // whole log comes back, so an expected log must then match to its last line.
  const auto totals = std::find(log.begin(), log.end(), u"--- ИТОГИ ОБРАБОТКИ ---");
  return StringList(log.begin(), totals);
}

// One input with the outcome both routes must reach. The two lists do not own their strings: the
// arrays behind them live as long as the case they were written in, so write cases directly in the
// braces of the array and do not return or store copies of them.
struct TableCase {
  const char* what;
  std::u16string_view text;
  std::initializer_list<std::u16string_view> rows;  // the result rows, header row first
  std::initializer_list<std::u16string_view> log;   // the log up to the totals
};

// Runs a case through both entry points. Only the clipboard result is held against the expected
// values; the file result is then held against the clipboard one, so a wrong clipboard result
// usually brings "(as a file)" failures with it or hides that both are wrong in the same way.
void ExpectConverted(const TableCase& c) {
  const Text text = Expand(c.text);
  const Converted clipboard = ConvertText(text), file = ConvertFile(ToUtf8(text));
  EXPECT_EQ(clipboard.rows, ExpandAll(c.rows)) << c.what;
  EXPECT_EQ(Told(clipboard.log), ExpandAll(c.log)) << c.what;
  EXPECT_EQ(file.rows, clipboard.rows) << c.what << " (as a file)";
  // Compares the complete logs, totals included, although the expected log of a case ends before
  // them. A difference in the totals alone between the two routes therefore fails here.
  EXPECT_EQ(file.log, clipboard.log) << c.what << " (as a file)";
}

// Spreadsheets copy and save a cell with line breaks in quotes; a row is a
// record however many lines it spans, and its row number counts records.
TEST(RealExports, QuotedCellsOfTabTextKeepTheirLineBreaks) {
  const TableCase cases[] = {
      {"a note over two lines does not shift the customer's cells",
       u"Имя{TAB}Комментарий{TAB}Телефон{TAB}Email{TAB}Доп{CR}{LF}"
       u"Иван{TAB}{Q}стр1{LF}стр2{Q}{TAB}89001111111{TAB}i@x.ru{TAB}boss@x.ru{CR}{LF}",
       {u"{Q}Имя{Q},{Q}Комментарий{Q},{Q}phone{Q},{Q}Email{Q},{Q}Доп{Q}",
        u"{Q}Иван{Q},{Q}стр1 стр2{Q},{Q}79001111111{Q},{Q}i@x.ru{Q},{Q}boss@x.ru{Q}"},
       {u"Найдена колонка phone: позиция 2", u"Найдена колонка email: позиция 3",
        u"Телефоны взяты из колонок: {Q}Телефон{Q} (позиция 2)",
        u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1"}},
      {"one number or address a line of a cell: each a value; the next row is row 2",
       u"Имя{TAB}Телефон{TAB}email{CR}{LF}"
       u"Анна{TAB}{Q}8 900 000-00-01{CR}{LF}+7 900 000-00-02{Q}{TAB}{Q}a@x.ru{LF}B@x.ru{Q}{CR}{LF}"
       u"Борис{TAB}9000000003{TAB}c@x.ru",
       {u"{Q}Имя{Q},{Q}phone{Q},{Q}email{Q}", u"{Q}Анна{Q},{Q}79000000001{Q},{Q}a@x.ru{Q}",
        u"{Q}Анна{Q},{Q}79000000001{Q},{Q}b@x.ru{Q}", u"{Q}Анна{Q},{Q}79000000002{Q},{Q}a@x.ru{Q}",
        u"{Q}Анна{Q},{Q}79000000002{Q},{Q}b@x.ru{Q}", u"{Q}Борис{Q},{Q}79000000003{Q},{Q}c@x.ru{Q}"},
       {u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция 2",
        u"Телефоны взяты из колонок: {Q}Телефон{Q} (позиция 1)",
        u"Строка 1: обработано - телефонов: 2, email: 2, создано строк: 4",
        u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1"}},
      {"a quote opened in one cell and closed in another line's cell is a stray one",
       u"Имя{TAB}phone{TAB}email{LF}{Q}Север ООО{TAB}9000000001{TAB}a@x.ru{LF}Юг{Q}{TAB}9000000002{TAB}b@x.ru",
       {u"{Q}Имя{Q},{Q}phone{Q},{Q}email{Q}", u"{Q}{Q}{Q}Север ООО{Q},{Q}79000000001{Q},{Q}a@x.ru{Q}",
        u"{Q}Юг{Q}{Q}{Q},{Q}79000000002{Q},{Q}b@x.ru{Q}"},
       {u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция 2",
        u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1",
        u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1"}},
      {"a cell that only begins with a quote keeps it, on one line as across lines",
       u"Имя{TAB}phone{TAB}email{LF}{Q}Север{Q} ООО{TAB}9000000001{TAB}a@x.ru{LF}{Q}a{TAB}b{Q}{TAB}9000000002{TAB}b@x.ru",
       {u"{Q}Имя{Q},{Q}phone{Q},{Q}email{Q}", u"{Q}{Q}{Q}Север{Q}{Q} ООО{Q},{Q}79000000001{Q},{Q}a@x.ru{Q}",
        u"{Q}a{TAB}b{Q},{Q}79000000002{Q},{Q}b@x.ru{Q}"},
       {u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция 2",
        u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1",
        u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1"}},
      {"a NUL inside a quoted cell ends the text there",
       u"Имя{TAB}Телефон{TAB}email{CR}{LF}Иван{TAB}{Q}8 900 111{NUL}-11-11{Q}{TAB}i@x.ru{CR}{LF}Пётр{TAB}9000000001{TAB}p@x.ru",
       {u"{Q}Имя{Q},{Q}phone{Q},{Q}email{Q}"},
       {u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция 2",
        u"Телефоны взяты из колонок: {Q}Телефон{Q} (позиция 1)",
        u"Строка 1: невалидный телефон {Q}{Q}8 900 111{Q} - удален",
        u"Строка 1: пропущена (нет валидных телефонов или email)"}},
  };
  // In the last case the closing quote lies behind the NUL, so the cell is never closed: its
  // opening quote stays in the rejected value, row 1 is skipped, and Пётр's row is not reached.
  // Only the header row is written.
  for (const auto& c : cases) ExpectConverted(c);
}

// Text that follows a quote and never closes it is read as text; the log
// tells where, since numbers in such a note may have become rows.
TEST(RealExports, AQuoteLeftOpenIsToldOncePerCell) {
  // The quote opens in the third cell of row 1. What follows puts its closing quote just out of
  // reach, so each line of the note has to be read as a row of its own.
  Text note = u"Телефон\tИмя\tЗаметка\r\n89000000001\tАнна\t\"начало";
  // Each turn adds a line break before its text, so the closing quote stands 101 breaks after the
  // opening one, one more than the limit of 100.
  for (int k = 1; k <= 101; ++k) AppendAll(note, u"\r\nстрока ", k);
  note += u"\"\r\n89000000002\tБорис\t";
  const Converted c = ConvertText(note);
  // The checks below index the log up to entry 6; ASSERT ends the test here if the log is shorter,
  // where EXPECT would go on and read past its end.
  ASSERT_GE(c.log.size(), 7u);
  // Entries 0 to 3 are the two column positions, the source of the phones and the warning about
  // the absent e-mail column. The notice about the quote comes next, before the result of the row
  // it belongs to.
  EXPECT_EQ(c.log[4], u"Строка 1: кавычка в колонке \"Заметка\" не закрыта в пределах 100 строк - ячейка прочитана как текст");
  EXPECT_EQ(c.log[5], u"Строка 1: обработано - телефонов: 1, email: 0, создано строк: 1");
  EXPECT_EQ(c.log[6], u"Строка 2: пропущена (недостаточно колонок)");  // "строка 1", a fragment
  // The last fragment, "строка 101", ends with a quote as well. It does not begin its cell, so it
  // opens nothing and adds no second notice.
  EXPECT_EQ(std::count_if(c.log.begin(), c.log.end(), [](const Text& l) { return l.find(u"кавычка") != Text::npos; }), 1);
  EXPECT_EQ(c.rows.back(), u"\"79000000002\",\"Борис\",\"\"");
  // Анна is row 1, the 101 fragments are rows 2 to 102, so Борис is row 103. Any fragment lost or
  // joined to another would change this number.
  EXPECT_NE(std::find(c.log.begin(), c.log.end(), u"Строка 103: обработано - телефонов: 1, email: 0, создано строк: 1"),
            c.log.end());

  // A hundred line breaks are still one cell; a quote that reaches the end
  // past a line break is left open too, in the header as in a title line.
  Text hundred = u"Телефон\tЗаметка\r\n89000000001\t\"начало";
  // Exactly 100 breaks, the largest span that is still accepted. The closing quote follows the
  // last fragment.
  for (int k = 1; k <= 100; ++k) AppendAll(hundred, u"\r\nстрока ", k);
  hundred += u"\"\r\n";
  // Entry 4 is where the notice stood in the text above. Here it already holds the result of row
  // 1, which shows that the cell was closed and no notice was written.
  EXPECT_EQ(ConvertText(hundred).log[4], u"Строка 1: обработано - телефонов: 1, email: 0, создано строк: 1");
  // The quote before the title is never closed. If it took in the rest of the file there would be
  // no header to find; read as text, the title is one record and the blank line another, hence the
  // two skipped lines. The title has no heading above it, so the notice calls its column by
  // number, counted from 1.
  const Converted title = ConvertFile(ToUtf8(u"\"Отчёт\r\n\r\nТелефон;Заметка\r\n89000000001;x\r\n89000000002;y"));
  EXPECT_EQ(StringList(title.log.begin(), title.log.begin() + 2),
            (StringList{u"Заголовок: кавычка в колонке \"Колонка 1\" не закрыта в пределах 100 строк - ячейка прочитана как текст",
                        u"Строки над заголовком пропущены: 2"}));
  // The header row and both numbers: the open quote has swallowed none of them.
  EXPECT_EQ(title.rows.size(), 3u);
  // Now the open quote sits in the header record itself. Its cell keeps the quote as part of the
  // name, which is why the notice shows two quotes before Заметка, and the phone column beside it
  // is still found.
  const Converted header = ConvertFile(ToUtf8(u"Телефон;\"Заметка\r\n89000000001;x\r\n89000000002;y"));
  // The notice for a header comes first in the log, ahead of the lines that tell the column
  // positions.
  EXPECT_EQ(header.log[0],
            u"Заголовок: кавычка в колонке \"\"Заметка\" не закрыта в пределах 100 строк - ячейка прочитана как текст");
  EXPECT_EQ(header.rows.size(), 3u);
}

// The header is the first of the first ten records, above any record that
// holds a value, that names a phone or e-mail column.
TEST(RealExports, TitleLinesAboveTheHeaderAreLeftOut) {
  // Nine lines of single digits hold no value, so the search passes over them and finds phone as
  // the tenth record; with ten lines above it, phone is the eleventh and is out of reach. In the
  // fourth case the number in the first record ends the search before Телефон is seen, and neither
  // column can pass for a list, since each holds one phone in three cells. Where nothing is found,
  // the error names the cells of the first record. A blank line counts as a record among the
  // skipped ones.
  const TableCase cases[] = {
      {"a title and a blank line; rows numbered from the header",
       u"Выгрузка контактов от 01.12.2026{TAB}{TAB}{TAB}{CR}{LF}{CR}{LF}Имя{TAB}Телефон{TAB}Email{CR}{LF}"
       u"Иван{TAB}89001112233{TAB}i@x.ru",
       {u"{Q}Имя{Q},{Q}phone{Q},{Q}Email{Q}", u"{Q}Иван{Q},{Q}79001112233{Q},{Q}i@x.ru{Q}"},
       {u"Строки над заголовком пропущены: 2", u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция 2",
        u"Телефоны взяты из колонок: {Q}Телефон{Q} (позиция 1)",
        u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1"}},
      {"the header on the tenth record",
       u"1{LF}2{LF}3{LF}4{LF}5{LF}6{LF}7{LF}8{LF}9{LF}phone{LF}89001112233",
       {u"{Q}phone{Q}", u"{Q}79001112233{Q}"},
       {u"Строки над заголовком пропущены: 9", u"Найдена колонка phone: позиция 0", u"Найдена колонка email: позиция -1",
        u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны",
        u"Строка 1: обработано - телефонов: 1, email: 0, создано строк: 1"}},
      {"ten title lines and the header on the eleventh: none found",
       u"Отчёт 0{LF}1{LF}2{LF}3{LF}4{LF}5{LF}6{LF}7{LF}8{LF}9{LF}phone{LF}89001112233",
       {},
       {u"Найдена колонка phone: позиция -1", u"Найдена колонка email: позиция -1",
        u"ОШИБКА: Не найдены обязательные колонки {Q}phone{Q} или {Q}email{Q}", u"Заголовки таблицы: {Q}Отчёт 0{Q}"}},
      {"a header below a record that holds a value is no header",
       u"8 (900) 111-22-33{TAB}Контакт{LF}Имя{TAB}Телефон{LF}Иван{TAB}89001112233",
       {},
       {u"Найдена колонка phone: позиция -1", u"Найдена колонка email: позиция -1",
        u"ОШИБКА: Не найдены обязательные колонки {Q}phone{Q} или {Q}email{Q}",
        u"Заголовки таблицы: {Q}8 (900) 111-22-33{Q}, {Q}Контакт{Q}"}},
      {"title lines alone",
       u"Выгрузка контактов{LF}{LF}за декабрь",
       {},
       {u"Найдена колонка phone: позиция -1", u"Найдена колонка email: позиция -1",
        u"ОШИБКА: Не найдены обязательные колонки {Q}phone{Q} или {Q}email{Q}",
        u"Заголовки таблицы: {Q}Выгрузка контактов{Q}"}},
      {"header cells over two lines, as Excel wraps them",
       u"Имя{TAB}{Q}Мобильный{LF}телефон{Q}{TAB}{Q}Эл.{CR}{LF}почта{Q}{LF}Иван{TAB}89001234567{TAB}a@b.ru",
       {u"{Q}Имя{Q},{Q}phone{Q},{Q}email{Q}", u"{Q}Иван{Q},{Q}79001234567{Q},{Q}a@b.ru{Q}"},
       {u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция 2",
        u"Телефоны взяты из колонок: {Q}Мобильный телефон{Q} (позиция 1)",
        u"Email взяты из колонок: {Q}Эл. почта{Q} (позиция 2)",
        u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1"}},
      {"a first record that names no contact column, over tax numbers",
       u"ИНН{TAB}Имя{LF}7701234567{TAB}Иван{LF}7701234568{TAB}Пётр",
       {},
       {u"Найдена колонка phone: позиция -1", u"Найдена колонка email: позиция -1",
        u"ОШИБКА: Не найдены обязательные колонки {Q}phone{Q} или {Q}email{Q}",
        u"Заголовки таблицы: {Q}ИНН{Q}, {Q}Имя{Q}"}},
  };
  // The cases without a result expect {} for the rows: not even a header row may be written when
  // the columns are not found.
  for (const auto& c : cases) ExpectConverted(c);
}

// Without a header, the columns that mostly hold phones or addresses make a list.
TEST(RealExports, AListWithoutAHeaderIsReadByItsValues) {
  // In the first case column 1 holds two phones in three cells, and 12-34 is then rejected as an
  // invalid phone of row 3; the blank address cell does not count against column 3. Columns are
  // named from 1 but their positions are counted from 0. Two phone columns become one, so a row
  // with a number in both gives two rows. A row that ends before an ordinary column gets an empty
  // cell there, while the blank fourth line of the third case has no cell to read and is skipped.
  const TableCase cases[] = {
      {"phones, names and addresses",
       u"+7 900 111-11-11{TAB}Иван{TAB}i@x.ru{CR}{LF}8 (900) 222-22-22{TAB}Пётр{TAB}P@x.ru{CR}{LF}12-34{TAB}Анна{TAB}",
       {u"{Q}phone{Q},{Q}Колонка 2{Q},{Q}email{Q}", u"{Q}79001111111{Q},{Q}Иван{Q},{Q}i@x.ru{Q}",
        u"{Q}79002222222{Q},{Q}Пётр{Q},{Q}p@x.ru{Q}"},
       {u"Заголовок не найден: таблица прочитана как список без заголовка", u"Найдена колонка phone: позиция 0",
        u"Найдена колонка email: позиция 2", u"Телефоны взяты из колонок: {Q}Колонка 1{Q} (позиция 0)",
        u"Email взяты из колонок: {Q}Колонка 3{Q} (позиция 2)",
        u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1",
        u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1",
        u"Строка 3: невалидный телефон {Q}12-34{Q} - удален",
        u"Строка 3: пропущена (нет валидных телефонов или email)"}},
      {"a plain column of numbers, two of a kind merged",
       u"89001112233{TAB}+7 900 111 22 44{LF}9001112255{TAB}{LF}",
       {u"{Q}phone{Q}", u"{Q}79001112233{Q}", u"{Q}79001112244{Q}", u"{Q}79001112255{Q}"},
       {u"Заголовок не найден: таблица прочитана как список без заголовка", u"Найдена колонка phone: позиция 0",
        u"Найдена колонка email: позиция -1",
        u"Телефоны взяты из колонок: {Q}Колонка 1{Q} (позиция 0), {Q}Колонка 2{Q} (позиция 1)",
        u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны",
        u"Строка 1: обработано - телефонов: 2, email: 0, создано строк: 2",
        u"Строка 2: обработано - телефонов: 1, email: 0, создано строк: 1"}},
      {"rows of a list need only reach a column of values, whatever the widest row",
       u"89001234567{LF}89001234568{TAB}перезвонить{LF}89001234569{LF}{LF}",
       {u"{Q}phone{Q},{Q}Колонка 2{Q}", u"{Q}79001234567{Q},{Q}{Q}", u"{Q}79001234568{Q},{Q}перезвонить{Q}",
        u"{Q}79001234569{Q},{Q}{Q}"},
       {u"Заголовок не найден: таблица прочитана как список без заголовка", u"Найдена колонка phone: позиция 0",
        u"Найдена колонка email: позиция -1", u"Телефоны взяты из колонок: {Q}Колонка 1{Q} (позиция 0)",
        u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны",
        u"Строка 1: обработано - телефонов: 1, email: 0, создано строк: 1",
        u"Строка 2: обработано - телефонов: 1, email: 0, создано строк: 1",
        u"Строка 3: обработано - телефонов: 1, email: 0, создано строк: 1",
        u"Строка 4: пропущена (недостаточно колонок)"}},
      {"dates, times and tax numbers are no phones",
       u"01.12.2026{TAB}12:30{TAB}7701234567{LF}02.12.2026{TAB}13:45{TAB}7701234568",
       {},
       {u"Найдена колонка phone: позиция -1", u"Найдена колонка email: позиция -1",
        u"ОШИБКА: Не найдены обязательные колонки {Q}phone{Q} или {Q}email{Q}",
        u"Заголовки таблицы: {Q}01.12.2026{Q}, {Q}12:30{Q}, {Q}7701234567{Q}"}},
  };
  for (const auto& c : cases) ExpectConverted(c);
}

// Calls FindTableStart on ready-made records, so the decision can be checked apart from the
// splitting of text and the wording of the log.
TEST(FindTableStart, TellsTheHeaderTheListOrNeither) {
  using Kind = TableStart::Kind;
  // Builds records from cells in the brace notation and leaves the second member of each
  // FirstRecord empty.
  const auto records = [](std::initializer_list<std::initializer_list<std::u16string_view>> rows) {
    std::vector<FirstRecord> out;
    for (const auto& row : rows) out.push_back({ExpandAll(row), {}});
    return out;
  };
  // Unlike TableCase, these cases own their data in vectors. The column lists are expected only
  // for a List; for a Header they stay empty even though the header names such columns. The header
  // index stays 0 for a List and for None, so a caller must look at kind before using it.
  const struct {
    std::vector<FirstRecord> records;
    Kind kind;
    std::size_t header;
    std::vector<std::size_t> phones, emails;
  } cases[] = {
      {records({{u"Имя", u"phone"}}), Kind::Header, 0, {}, {}},
      {records({{u"Отчёт"}, {}, {u"Имя", u"Эл. почта"}}), Kind::Header, 2, {}, {}},
      // Names below a record that holds a value are data.
      {records({{u"9001112233", u"a@b.ru"}, {u"phone", u"email"}, {u"9001112234", u"c@d.ru"}}), Kind::List, 0, {0}, {1}},
      // More than half of the non-empty cells of a column.
      {records({{u"x"}, {u"9001112233"}, {u"9001112234"}}), Kind::List, 0, {0}, {}},
      {records({{u"x"}, {u"y"}, {u"9001112234"}}), Kind::None, 0, {}, {}},
      // A mixed cell counts for neither kind.
      {records({{u"9001112233, a@b.ru"}, {u"9001112234, c@d.ru"}}), Kind::None, 0, {}, {}},
      {records({{u"a@b.ru; c@d.ru", u"8 900 111-22-33"}}), Kind::List, 0, {1}, {0}},
      {records({}), Kind::None, 0, {}, {}},
  };
  for (const auto& c : cases) {
    // Two phones in three cells make a list, one in three does not. A cell with two addresses
    // still counts as one address cell.
    const TableStart start = FindTableStart(c.records);
    EXPECT_EQ(start.kind, c.kind);
    EXPECT_EQ(start.header, c.header);
    // Columns are counted from 0, and the two kinds are listed apart: with the addresses in the
    // first column and the phone in the second, phones is {1} and emails is {0}.
    EXPECT_EQ(start.phoneColumns, c.phones);
    EXPECT_EQ(start.emailColumns, c.emails);
  }
}

}  // namespace
}  // namespace ap
