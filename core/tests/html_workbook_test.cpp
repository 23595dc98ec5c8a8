/*
 * Opens HTML pages as workbooks and compares the encoding, sheets and rows with what a browser
 * would make of the same markup. Bytes go into OpenHtmlWorkbook, which settles the charset and
 * finds the tables; ReadAllRows then gives one sheet's rows, each as a row number and its cells.
 * Two tests read saved files, the others build pages in memory, several of them from lists of
 * cases. Pages that break a limit or hold damaged text must end in a TableFileError, whose reason
 * or detail is compared too.
 */
#include "core/html_workbook.h"

#include <gtest/gtest.h>

#include "core/table_file.h"
#include "core/utf8.h"
#include "support/encodings.h"
#include "support/workbook_files.h"

namespace ap {
namespace {

using testing::Fixture;
using testing::ReadAllRows;
using testing::ReadRow;
using Rows = std::vector<ReadRow>;

// LibreOffice's HTML holds the visible sheet as shown (in its own locale).
TEST(HtmlWorkbook, ReadsWhatLibreOfficeSaved) {
  const std::string bytes = Fixture("workbook.html");
  const auto book = OpenHtmlWorkbook(bytes);
  EXPECT_EQ(book->encoding(), Encoding::Utf8);
  ASSERT_EQ(book->sheets().size(), 1u);
  // Row 4 is missing because rows without text are left out, yet they keep their number, so the
  // next one is 5. That row has eight cells under nine headings: a row may be shorter than the
  // header.
  EXPECT_EQ(ReadAllRows(*book),
            (Rows{{1, {u"Имя", u"Телефон", u"Email", u"Дата", u"Время", u"Сумма", u"Активен", u"Проверка", u"Заметка"}},
                  {2,
                   {u"Иван Петров", u"79161234567", u"ivan@mail.ru", u"01.03.2024", u"14:30", u"1234.5", u"TRUE", u"#DIV/0!",
                    u"звонить\nпосле 14:00"}},
                  {3, {u"Мария", u"+7 (903) 765-43-21", u"", u"31.12.2024 09:05", u"", u"", u"FALSE", u"0.3", u"Жирный и обычный"}},
                  {5, {u"Олег Сидоров", u"89031112233", u"oleg@x.ru", u"", u"", u"-0.00001", u"", u"1E+020"}}}));
}

// A CRM's "Excel" export: a <meta> naming Windows-1251 and a bare <table>.
TEST(HtmlWorkbook, ReadsACrmExportInItsCharset) {
  const std::string bytes = Fixture("crm-export.xls");
  const auto book = OpenHtmlWorkbook(bytes, Encoding::Utf8);  // the <meta> wins over the user's encoding
  EXPECT_EQ(book->encoding(), Encoding::Cp1251);
  EXPECT_EQ(ReadAllRows(*book), (Rows{{1, {u"Выгрузка контактов от 01.12.2026"}},
                                      {2, {u"Контакт", u"Компания", u"Рабочий телефон", u"E-mail"}},
                                      {3,
                                       {u"Петров Иван Сергеевич", u"ООО \"Ромашка\" & «Лютик»", u"+7 (916) 123-45-67\n8 903 765-43-21",
                                        u"ivan@romashka.ru"}},
                                      {4, {u"Сидорова Анна", u"", u"", u"anna@lutik.ru\nanna.s@mail.ru"}}}));
}

// Reads one table of a page given as text. The page is passed as UTF-8 with no mark and no
// encoding option, so a case without a <meta> also relies on the encoding being recognised from
// the bytes. The bytes stay in a local until the rows are read, which holds whether or not the
// book copies them.
Rows PageRows(TextView html, std::size_t sheet = 0) {
  const std::string bytes = ToUtf8(html);
  return ReadAllRows(*OpenHtmlWorkbook(bytes), sheet);
}

TEST(HtmlWorkbook, CellsAsABrowserShowsThem) {
  const struct {
    const char* what;
    TextView html;
    // Row numbers are part of the expectation. In the case of empty rows, the second row has no
    // cells and the third only blanks and a no-break space, so "b" is reported as row 4. In the
    // rowspan case, "b" of row 1 also holds column 3 of row 2, so "f" moves on to column 4 and an
    // empty cell stands in its place; colspan=0 counts as one column, so "i" directly follows "h".
    Rows rows;
  } cases[] = {
      {"blanks collapse, and none is kept at the ends or around a break",
       u"<table><tr><td>  a \t\r\n b  <br>  c  </td><td>\n</td><td>x<br><br>y<br></td></tr></table>",
       {{1, {u"a b\nc", u"", u"x\n\ny"}}}},
      {"tags inside cells are dropped, paragraphs are lines",
       u"<table><tr><td><b>Жир</b><i>ный</i> <span class=x>текст</span></td><td><p>один</p><p>два</p><div>три</div></td></tr></table>",
       {{1, {u"Жирный текст", u"один\nдва\nтри"}}}},
      {"character references", u"<table><tr><td>&lt;a&gt; &amp;amp &#1046;&#x416; &#150; &nbsp;x&nbsp; &unknown; &copy &euro;</td></tr></table>",
       {{1, {u"<a> &amp ЖЖ – \u00A0x\u00A0 &unknown; © €"}}}},
      {"colspan leaves empty cells after it, rowspan below it",
       u"<table><tr><td colspan=2>a</td><td rowspan=\"2\">b</td><td>c</td></tr><tr><td>d</td><td>e</td><td>f</td></tr>"
       u"<tr><td>g</td><td colspan=0>h</td><td>i</td></tr></table>",
       {{1, {u"a", u"", u"b", u"c"}}, {2, {u"d", u"e", u"", u"f"}}, {3, {u"g", u"h", u"i"}}}},
      {"rows and cells closed by the next ones, th like td",
       u"<TABLE><THEAD><TR><TH>phone<TH>email</THEAD><TBODY><TR><TD>1<TD>2<TR><TD>3</TABLE>",
       {{1, {u"phone", u"email"}}, {2, {u"1", u"2"}}, {3, {u"3"}}}},
      {"empty rows count", u"<table><tr><td>a</td></tr><tr></tr><tr><td> </td><td>&nbsp;</td></tr><tr><td>b</td></tr></table>",
       {{1, {u"a"}}, {4, {u"b"}}}},
      {"comments, scripts and styles are no text",
       u"<table><tr><td>a<!-- <td>not a cell --></td><td><script>document.write('<td>x')</script>b</td>"
       u"<style>td{}</style></tr></table>",
       {{1, {u"a", u"b"}}}},
      {"a table inside a cell is no part of it", u"<table><tr><td>a<table><tr><td>inner</td></tr></table>b</td><td>c</td></tr></table>",
       {{1, {u"ab", u"c"}}}},
      {"a '<' that opens no tag is text; one that does is a tag, as in a browser",
       u"<table><tr><td>Иван <ivan@mail.ru> 1 < 2 &lt;ivan@mail.ru&gt;</td></tr></table>", {{1, {u"Иван 1 < 2 <ivan@mail.ru>"}}}},
      {"text outside cells is none of the table's", u"<table>заголовок<tr>строка<td>a</td></tr></table>", {{1, {u"a"}}}},
  };
  // EXPECT lets the remaining cases run after a mismatch, and the case's description tells which
  // one failed.
  for (const auto& c : cases) EXPECT_EQ(PageRows(c.html), c.rows) << c.what;
}

TEST(HtmlWorkbook, EveryTableIsASheet) {
  const Text page = u"<html><body><h1>Один</h1><table><tr><td>1</td></tr></table>"
                    u"<table><tr><td>2<table><tr><td>вложенная</td></tr></table></td></tr></table></body></html>";
  const std::string bytes = ToUtf8(page);
  const auto book = OpenHtmlWorkbook(bytes);
  // The nested table counts as a sheet of its own, hence three and not two. Sheets stand in the
  // order of their opening tags, so the inner table follows the one that holds it.
  ASSERT_EQ(book->sheets().size(), 3u);
  // A table gets its name from its place counted from one: index 1 is "Таблица 2".
  EXPECT_EQ(book->sheets()[1].name, u"Таблица 2");
  EXPECT_EQ(ReadAllRows(*book, 0), (Rows{{1, {u"1"}}}));
  EXPECT_EQ(ReadAllRows(*book, 1), (Rows{{1, {u"2"}}}));
  EXPECT_EQ(ReadAllRows(*book, 2), (Rows{{1, {u"вложенная"}}}));
}

// A <table> in a cell is a table within it; one elsewhere in a table ends
// that table and begins the next, as a browser reads the markup.
TEST(HtmlWorkbook, TablesEndAsInABrowser) {
  const struct {
    const char* what;
    TextView html;
    // The rows of every table expected, in the order in which the tables open. In the case with
    // text after inner tables, "a" and "e" join to "ae" in the outermost one, "b" and "d" to "bd"
    // in the next, and "c" stands alone in the third.
    std::vector<Rows> sheets;
  } cases[] = {
      {"a table between rows ends the one before; stray rows after it are in none",
       u"<table><tr><td>1</td></tr><table><tr><td>2</td></tr></table><tr><td>3</td></tr></table>",
       {{{1, {u"1"}}}, {{1, {u"2"}}}}},
      {"a table after a closed cell ends it too",
       u"<table><tr><td>1</td><table><tr><td>2</table>", {{{1, {u"1"}}}, {{1, {u"2"}}}}},
      {"a table in a caption is within it, as in a cell: the rows after the caption stay the outer table's",
       u"<table><caption>Отчёт<table><tr><td>лого</td></tr></table></caption><tr><th>Телефон</th></tr>"
       u"<tr><td>89161234567</td></tr></table>",
       {{{1, {u"Телефон"}}, {2, {u"89161234567"}}}, {{1, {u"лого"}}}}},
      {"tables left open in cells, each in the cell before it",
       u"<table><tr><td>1<table><tr><td>2<table><tr><td>3</td><td>4", {{{1, {u"1"}}}, {{1, {u"2"}}}, {{1, {u"3", u"4"}}}}},
      {"the cell's text goes on after the table inside it",
       u"<table><tr><td>a<table><tr><td>b<table><tr><td>c</table>d</table>e</td><td>f</td></tr></table>",
       {{{1, {u"ae", u"f"}}}, {{1, {u"bd"}}}, {{1, {u"c"}}}}},
      {"a </table> with no table open is nothing", u"</table><table><tr><td>1</table></table><tr><td>2", {{{1, {u"1"}}}}},
  };
  for (const auto& c : cases) {
    const std::string bytes = ToUtf8(c.html);
    const auto book = OpenHtmlWorkbook(bytes);
    // The counts must agree before the loop below, which uses one index for both the book's sheets
    // and the expected ones. A mismatch ends the whole test, not just this case.
    ASSERT_EQ(book->sheets().size(), c.sheets.size()) << c.what;
    for (std::size_t sheet = 0; sheet < c.sheets.size(); ++sheet) EXPECT_EQ(ReadAllRows(*book, sheet), c.sheets[sheet]) << c.what;
  }
}

// Thousands of tables, each left open: every one is read to its own end,
// not the page's, so the page costs what its size does.
TEST(HtmlWorkbook, ThousandsOfOpenTablesAreEachReadToTheirOwnEnd) {
  constexpr std::size_t kTables = 20000;
  std::string page;
  // The cell and the row are closed but the table is not, so the next <table> ends it instead of
  // nesting in it. That keeps 20000 tables clear of the limit on nesting.
  for (std::size_t k = 1; k <= kTables; ++k) page += "<table><tr><td>" + std::to_string(k) + "</td></tr>";
  const auto book = OpenHtmlWorkbook(page);
  ASSERT_EQ(book->sheets().size(), kTables);
  const auto first = book->FirstRecords(nullptr);
  // One entry for each table, in page order; the loop below indexes by it.
  ASSERT_EQ(first.size(), kTables);
  for (std::size_t k = 0; k < kTables; ++k) {
    // More than one record here would mean that a table had run on into those after it.
    ASSERT_EQ(first[k].size(), 1u) << k;
    // The texts count from one and the index from zero: entry 0 holds "1", entry 19999 holds
    // "20000".
    EXPECT_EQ(ToUtf8(first[k][0].cells.at(0)), std::to_string(k + 1)) << k;
  }
}

// Tables in cells nest 128 deep, as deep as a browser builds them; deeper is
// no page but a damaged one.
TEST(HtmlWorkbook, TablesNestedTooDeepAreRefused) {
  // Puts each table into the open cell of the one before and closes nothing; the "x" lands in the
  // innermost cell.
  const auto nested = [](std::size_t depth) {
    std::string page;
    for (std::size_t k = 0; k < depth; ++k) page += "<table><tr><td>";
    return page + "x";
  };
  const std::string deepest = nested(128);
  const auto book = OpenHtmlWorkbook(deepest);
  // Exactly at the limit the page still opens, with each level as a sheet.
  ASSERT_EQ(book->sheets().size(), 128u);
  EXPECT_EQ(ReadAllRows(*book, 127), (Rows{{1, {u"x"}}}));
  // The outermost table's only cell holds nothing but another table, whose text is not its own, so
  // its one row is blank and left out.
  EXPECT_EQ(ReadAllRows(*book, 0), (Rows{}));
  // The first depth past the limit, and one far beyond it, which must be refused in the same way
  // and not exhaust the stack.
  for (const std::size_t depth : {129, 50000}) {
    try {
      // Opening alone must throw; no row is asked for.
      OpenHtmlWorkbook(nested(depth));
      ADD_FAILURE() << depth << " tables deep read";
    } catch (const TableFileError& error) {
      EXPECT_EQ(error.reason(), TableFileError::Reason::Damaged);
      // Both depths name table 129, the first one past the limit, so the depth of the rest makes
      // no difference to the message.
      EXPECT_EQ(ToUtf8(error.detail()), "таблица 129: таблицы вложены глубже 128 уровней");
    }
  }
}

TEST(HtmlWorkbook, TheCharsetComesFromTheMarkThenTheMarkupThenTheTextRules) {
  const Text table = u"<table><tr><td>Ёлка</td></tr></table>";
  const struct {
    const char* what;
    std::string bytes;
    // The encoding the user chose, or none. It decides only where neither a mark nor the markup
    // names one: in the first and third cases it says Windows-1251 and the page is still read as
    // UTF-8.
    std::optional<Encoding> option;
    // For a <meta> that says UTF-16 this is UTF-8: the tag could be read as single bytes, which
    // rules out what it claims.
    Encoding read;
  } cases[] = {
      {"a UTF-8 mark over a <meta>", "\xEF\xBB\xBF<meta charset=windows-1251>" + ToUtf8(table), Encoding::Cp1251, Encoding::Utf8},
      {"<meta charset>", "<meta charset=\"windows-1251\">" + testing::ToCp1251(table), std::nullopt, Encoding::Cp1251},
      {"<meta content>", "<META HTTP-EQUIV='Content-Type' CONTENT='text/html; charset=UTF-8'>" + ToUtf8(table), Encoding::Cp1251,
       Encoding::Utf8},
      {"an XML declaration", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><html>" + testing::ToCp1251(table), std::nullopt,
       Encoding::Cp1251},
      {"no charset: the user's", "<html>" + testing::ToCp1251(table), Encoding::Cp1251, Encoding::Cp1251},
      {"no charset: the text rules", "<html>" + ToUtf8(table), std::nullopt, Encoding::Utf8},
      {"no charset: the text rules, Windows-1251", "<html>" + testing::ToCp1251(table), std::nullopt, Encoding::Cp1251},
      {"UTF-16 by its NULs", testing::ToUtf16(u"<html>" + table), std::nullopt, Encoding::Utf16Le},
      {"a <meta> that says UTF-16 in ASCII", "<meta charset=utf-16>" + ToUtf8(table), std::nullopt, Encoding::Utf8},
  };
  for (const auto& c : cases) {
    const auto book = OpenHtmlWorkbook(c.bytes, c.option);
    EXPECT_EQ(book->encoding(), c.read) << c.what;
    // The text shows that the encoding reported is also the one used: "Ё" is the single byte A8 in
    // Windows-1251 but the pair D0 81 in UTF-8, so a wrong choice would spoil the word.
    EXPECT_EQ(ReadAllRows(*book), (Rows{{1, {u"Ёлка"}}})) << c.what;
  }
}

TEST(HtmlWorkbook, ARowLongerThanTheBoundIsRefused) {
  // An ordinary first row, so that the message has to name row 2.
  std::string page = "<table><tr><td>a</td></tr><tr>";
  // Each cell stays below the bound of 1048576 for one cell, so only their sum can be at fault: 17
  // cells make 17000000 characters, over 16777216, while 16 would still fit.
  for (int k = 0; k < 17; ++k) page += "<td>" + std::string(1'000'000, 'x') + "</td>";
  try {
    // The joined page is a temporary that lives to the end of the whole expression, so it is still
    // there while the rows are read.
    ReadAllRows(*OpenHtmlWorkbook(page + "</tr></table>"));
    ADD_FAILURE() << "an overlong row read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(error.reason(), TableFileError::Reason::Damaged);
    EXPECT_EQ(ToUtf8(error.detail()), "таблица 1, строка 2: текст строки длиннее 16777216 знаков");
  }
}

TEST(HtmlWorkbook, DamagedTextAndOverlongCellsAreRefused) {
  try {
    // D0 AF is a whole letter, but the last D0 opens a two-byte character and "<" follows it. The
    // <meta> fixes UTF-8, so the bytes cannot pass for Windows-1251 instead.
    OpenHtmlWorkbook("<meta charset=utf-8><table><tr><td>\xD0\xAF\xD0</td></tr></table>");
    ADD_FAILURE() << "damaged UTF-8 read";
  } catch (const TableFileError& error) {
    // Broken characters have a reason of their own, apart from the Damaged given for tables nested
    // too deep and for overlong rows.
    EXPECT_EQ(error.reason(), TableFileError::Reason::DamagedText);
  }
  // One character over the bound, again in the second row.
  const std::string huge = "<table><tr><td>a</td></tr><tr><td>" + std::string(kMaxCellUnits + 1, 'x') + "</td></tr></table>";
  try {
    ReadAllRows(*OpenHtmlWorkbook(huge));
    ADD_FAILURE() << "an overlong cell read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()), "таблица 1, строка 2: ячейка длиннее 1048576 знаков");
  }
  // HTML caps a colspan at 1000, so the width takes many cells: 1 and 17 of them span 18000
  // columns, more than the 16384 of an Excel sheet. The text itself is only 18 letters, far from
  // the other bounds.
  const std::string wide = "<table><tr><td colspan=1000>a</td>" + [] {
    std::string cells;
    for (int k = 0; k < 17; ++k) cells += "<td colspan=1000>b</td>";
    return cells;
  }() + "</tr></table>";
  try {
    ReadAllRows(*OpenHtmlWorkbook(wide));
    ADD_FAILURE() << "a row wider than a sheet read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()), "таблица 1, строка 1: столбцов больше, чем бывает на листе");
  }
}

}  // namespace
}  // namespace ap
