/*
 * Checks how an OpenDocument spreadsheet is read, from two saved fixtures and from packages that
 * the tests build in memory. Cell writes one cell's XML, MakeOds wraps tables into a package, and
 * the result is opened and read back as rows of a number and its cells. TableRows does this round
 * trip for a single table, so a test gives only the row markup and the rows it expects. Damaged
 * input is expected to throw TableFileError, whose detail is compared word for word. The tests
 * share no state.
 */
#include "core/ods_workbook.h"

#include <gtest/gtest.h>

#include "core/file_kind.h"
#include "core/table_file.h"
#include "core/utf8.h"
#include "support/workbook_files.h"

namespace ap {
namespace {

using testing::Fixture;
using testing::MakeOds;
using testing::ReadAllRows;
using testing::ReadRow;
using testing::SampleWorkbookContacts;
using Rows = std::vector<ReadRow>;

TEST(OdsWorkbook, ReadsWhatLibreOfficeSaved) {
  const std::string bytes = Fixture("workbook.ods");
  const auto book = OpenOdsWorkbook(bytes);
  // An assertion that ends the test here, since the lines below index both sheets.
  ASSERT_EQ(book->sheets().size(), 2u);
  EXPECT_EQ(book->sheets()[0].name, u"Контакты");
  EXPECT_TRUE(book->sheets()[0].visible);
  EXPECT_EQ(book->sheets()[1].name, u"Скрытый");
  EXPECT_FALSE(book->sheets()[1].visible);
  EXPECT_EQ(ReadAllRows(*book, 0), SampleWorkbookContacts());
  // Row numbers start at 1 and the header is an ordinary row here. A hidden sheet is read by its
  // index like a visible one.
  EXPECT_EQ(ReadAllRows(*book, 1), (Rows{{1, {u"phone"}}, {2, {u"79000000000"}}}));
}

// Some programs write a package without its "mimetype" entry; the file is
// LibreOffice's with that entry taken out.
TEST(OdsWorkbook, ReadsAPackageWithoutItsMimetypeEntryAsAnyOther) {
  const std::string with = Fixture("workbook.ods"), without = Fixture("workbook-no-mimetype.ods");
  // The kind has to be found from the rest of the package, as the entry naming it is gone. The
  // test ends here if it is not, because the reading below takes the kind as given.
  ASSERT_EQ(DetectFileKind(without), FileKind::Ods);
  const auto expected = OpenWorkbook(with, FileKind::Ods), book = OpenWorkbook(without, FileKind::Ods);
  ASSERT_EQ(book->sheets().size(), 2u);
  for (std::size_t sheet = 0; sheet < 2; ++sheet) {
    EXPECT_EQ(book->sheets()[sheet].name, expected->sheets()[sheet].name);
    EXPECT_EQ(ReadAllRows(*book, sheet), ReadAllRows(*expected, sheet)) << sheet;
  }
  // The loop shows only that both packages read alike. This fixed value also rules out that both
  // read alike but wrong, for instance as no rows at all.
  EXPECT_EQ(ReadAllRows(*book, 1), (Rows{{1, {u"phone"}}, {2, {u"79000000000"}}}));
}

// Both arguments go into the XML as they are, without escaping: a caller may pass elements such as
// text:s as the text, and must write any literal & or < as an entity. The length of this markup
// matters too, since the refusal tests expect exact positions in content.xml; a single added
// character here shifts them.
std::string Cell(std::string_view text, std::string_view attributes = {}) {
  return "<table:table-cell " + std::string(attributes) + "><text:p>" + std::string(text) + "</text:p></table:table-cell>";
}

// Opens and reads in one call, so an exception from either step reaches the caller. The sheet is
// always the first and only one.
Rows TableRows(const std::string& rows) {
  const std::string bytes = MakeOds("<table:table table:name=\"Лист1\">" + rows + "</table:table>");
  return ReadAllRows(*OpenOdsWorkbook(bytes));
}

// Empty cells count for the place of what follows but are dropped at a row's end: the two between
// "a" and "b" stay, the 16000 after "b" do not. Empty rows are not returned, yet they are
// numbered: row 1, two rows of "x" and 1,000,000 empty ones make 1,000,003, so "y" is row
// 1,000,004.
TEST(OdsWorkbook, RepeatedCellsAndRowsCountAndEmptyRunsCostNothing) {
  const std::string rows =
      "<table:table-row>" + Cell("a") + "<table:table-cell table:number-columns-repeated=\"2\"/>" +
      Cell("b", "table:number-columns-repeated=\"3\"") + "<table:table-cell table:number-columns-repeated=\"16000\"/>" +
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\">" + Cell("x") + "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1000000\"><table:table-cell table:number-columns-repeated=\"1024\"/></table:table-row>"
      "<table:table-row>" + Cell("y") + "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>";
  EXPECT_EQ(TableRows(rows), (Rows{{1, {u"a", u"", u"", u"b", u"b", u"b"}}, {2, {u"x"}}, {3, {u"x"}}, {1'000'004, {u"y"}}}));
}

TEST(OdsWorkbook, ValuesByTheirTypeAndTextAsShown) {
  const std::string rows =
      "<table:table-row>" +
      Cell("7.9E10", "office:value-type=\"float\" office:value=\"79161234567\"") +
      Cell("15%", "office:value-type=\"percentage\" office:value=\"0.15\"") +
      Cell("1 234,50 ₽", "office:value-type=\"currency\" office:currency=\"RUB\" office:value=\"1234.5\"") +
      Cell("пт, 1 мар", "office:value-type=\"date\" office:date-value=\"2024-03-01T00:00:00\"") +
      Cell("14:30:15", "office:value-type=\"time\" office:time-value=\"PT14H30M15S\"") +
      Cell("ДА", "office:value-type=\"boolean\" office:boolean-value=\"false\"") +
      Cell("#N/A", "office:value-type=\"float\" office:value=\"0\" calcext:value-type=\"error\"") +
      Cell("не число", "office:value-type=\"float\" office:value=\"abc\"") +
      "<table:table-cell><text:p>два<text:s text:c=\"3\"/>пробела<text:tab/>и<text:line-break/>строка</text:p>"
      "<office:annotation><text:p>примечание</text:p></office:annotation><text:p/><text:p>после пустой</text:p></table:table-cell>"
      "<table:covered-table-cell><text:p>скрыта</text:p></table:covered-table-cell>" + Cell("после") +
      "</table:table-row>";
  // A typed value wins over the text shown: 79161234567 and not "7.9E10", ЛОЖЬ and not "ДА". The
  // shown text is kept where the value is an error or no number ("abc"). In the untyped cell an
  // empty paragraph leaves an empty line and the annotation is left out. The covered cell reads as
  // empty but keeps its column, so "после" stays the eleventh cell.
  EXPECT_EQ(TableRows(rows), (Rows{{1,
                                    {u"79161234567", u"0,15", u"1234,5", u"01.03.2024", u"14:30", u"ЛОЖЬ", u"#N/A", u"не число",
                                     u"два   пробела\tи\nстрока\n\nпосле пустой", u"", u"после"}}}));
}

TEST(OdsWorkbook, EachTableIsASheetAndHiddenOnesAreSaid) {
  // Visibility comes from the style a table names, matched by name and not by order: ta1 is
  // declared first but used last. A table that names no style is visible.
  const std::string bytes = MakeOds(
      "<table:table table:name=\"Первый\"><table:table-row>" + Cell("1") + "</table:table-row></table:table>"
      "<table:table table:name=\"Скрытый\" table:style-name=\"ta2\"><table:table-row>" + Cell("2") + "</table:table-row></table:table>"
      "<table:table table:name=\"Третий\" table:style-name=\"ta1\"><table:table-row>" + Cell("3") + "</table:table-row></table:table>",
      "<style:style style:name=\"ta1\" style:family=\"table\"><style:table-properties table:display=\"true\"/></style:style>"
      "<style:style style:name=\"ta2\" style:family=\"table\"><style:table-properties table:display=\"false\"/></style:style>");
  const auto book = OpenOdsWorkbook(bytes);
  std::vector<std::pair<Text, bool>> sheets;
  for (const SheetInfo& sheet : book->sheets()) sheets.emplace_back(sheet.name, sheet.visible);
  EXPECT_EQ(sheets, (std::vector<std::pair<Text, bool>>{{u"Первый", true}, {u"Скрытый", false}, {u"Третий", true}}));
  EXPECT_EQ(ReadAllRows(*book, 0), (Rows{{1, {u"1"}}}));
  EXPECT_EQ(ReadAllRows(*book, 1), (Rows{{1, {u"2"}}}));
  EXPECT_EQ(ReadAllRows(*book, 2), (Rows{{1, {u"3"}}}));
}

// Told in the one pass that lists the tables: the same records as each
// table's own rows give, the first ten holding text.
TEST(OdsWorkbook, TheFirstRecordsOfEveryTableComeWithItsList) {
  // Fifteen rows hold text, more than the ten wanted. The row with a single blank and the hundred
  // empty rows must not use up places: the ten are three of "повтор" and then "строка 0" to
  // "строка 6".
  std::string first = "<table:table-row table:number-rows-repeated=\"3\">" + Cell("повтор") + "</table:table-row>"
                      "<table:table-row>" + Cell(" ") + "</table:table-row>"
                      "<table:table-row table:number-rows-repeated=\"100\"><table:table-cell/></table:table-row>";
  for (int k = 0; k < 12; ++k) first += "<table:table-row>" + Cell("строка " + std::to_string(k)) + Cell("x") + "</table:table-row>";
  const std::string bytes = MakeOds(
      "<table:table table:name=\"Первый\">" + first + "</table:table>"
      "<table:table table:name=\"Второй\"><table:table-row>" + Cell("phone") +
      "<table:table-cell><table:table><table:table-row>" + Cell("вложенная") + "</table:table-row></table:table></table:table-cell>"
      "</table:table-row></table:table>"
      "<table:table table:name=\"Пустой\"/>");
  const auto book = OpenOdsWorkbook(bytes);
  const std::vector<std::vector<FirstRecord>> first10 = book->FirstRecords(nullptr);
  // Three, not four: the table nested in a cell of the second one is no sheet of its own, and its
  // text does not appear among that sheet's cells either. An empty table still has its entry, so
  // indexes agree with sheets().
  ASSERT_EQ(first10.size(), 3u);
  const auto cells = [](const std::vector<FirstRecord>& records) {
    std::vector<StringList> all;
    for (const FirstRecord& record : records) all.push_back(record.cells);
    return all;
  };
  // The expected records come by the other route, opening each sheet and reading its rows, so the
  // two ways cannot drift apart unnoticed.
  for (std::size_t sheet = 0; sheet < 3; ++sheet) {
    EXPECT_EQ(cells(first10[sheet]), cells(FirstRecordsOf(*book->Open(sheet)))) << sheet;
  }
  ASSERT_EQ(first10[0].size(), kStartRecords);
  EXPECT_EQ(first10[0][2].cells, (StringList{u"повтор"}));
  EXPECT_EQ(first10[0][3].cells, (StringList{u"строка 0", u"x"}));
  EXPECT_EQ(cells(first10[1]), (std::vector<StringList>{{u"phone"}}));
  EXPECT_TRUE(first10[2].empty());
}

// The progress of a run counts the bytes of content.xml read.
TEST(OdsWorkbook, RowsTellHowFarThePartIsRead) {
  std::string rows;
  for (int k = 0; k < 50; ++k) rows += "<table:table-row>" + Cell(std::to_string(k)) + "</table:table-row>";
  const std::string bytes = MakeOds("<table:table table:name=\"Лист1\">" + rows + "</table:table>");
  const auto book = OpenOdsWorkbook(bytes);
  const auto reader = book->Open(0);
  CellRow row;
  std::uint64_t last = 0;
  while (reader->Next(row)) {
    // Strictly greater: each row has markup of its own, so the position must move with every row.
    EXPECT_GT(row.position, last) << row.number;
    last = row.position;
  }
  // The closing tags after the last row keep its position below the total. The fifty rows take
  // about 4600 bytes, far more than the markup around them, so the last one lies well past the
  // middle. Had no row come, last would still be 0 and the second check would fail.
  EXPECT_LT(last, reader->total());
  EXPECT_GT(last, reader->total() / 2);
}

// Each case goes past one bound by repeats or counted blanks, so a few bytes of XML ask for a
// great deal: 5000 rows of 16384 cells are 81,920,000 cells, and 2,000,000 rows of 1000 characters
// are 2,000,000,000 characters, over the 1,073,741,824 allowed. Positions count the XML and not
// the text it stands for: the million characters written out are refused at 1000759, the million
// blanks, written in 26 characters, at 785. Excess blanks are refused at their text:s element,
// repeats at the closing tag of the cell or row.
TEST(OdsWorkbook, RepeatsBeyondASheetAreRefused) {
  const struct {
    const char* what;
    std::string rows;
    TextView detail;
  } cases[] = {
      {"a value in a column past the sheet",
       "<table:table-row><table:table-cell table:number-columns-repeated=\"20000\"/>" + Cell("x") + "</table:table-row>",
       u"content.xml, строка 1, позиция 687: столбцов больше, чем бывает на листе"},
      {"a value repeated past the sheet's width", "<table:table-row>" + Cell("x", "table:number-columns-repeated=\"16385\"") + "</table:table-row>",
       u"content.xml, строка 1, позиция 667: столбцов больше, чем бывает на листе"},
      {"a row repeated past the sheet's length",
       "<table:table-row table:number-rows-repeated=\"20000000\">" + Cell("x") + "</table:table-row>",
       u"content.xml, строка 1, позиция 687: строк больше, чем бывает на листе"},
      {"a cell of too many blanks", "<table:table-row>" + Cell("<text:s text:c=\"2000000\"/>") + "</table:table-row>",
       u"content.xml, строка 1, позиция 620: ячейка длиннее 1048576 знаков"},
      {"a cell of a million characters repeated into a row of more than the bound",
       "<table:table-row>" + Cell("phone") + "</table:table-row><table:table-row>" +
           Cell(std::string(1'000'000, 'x'), "table:number-columns-repeated=\"500\"") + "</table:table-row>",
       u"content.xml, строка 1, позиция 1000759: текст строки 2 длиннее 16777216 знаков"},
      {"a cell of a million blanks repeated into a row of more than the bound",
       "<table:table-row>" + Cell("phone") + "</table:table-row><table:table-row>" +
           Cell("<text:s text:c=\"1000000\"/>", "table:number-columns-repeated=\"500\"") + "</table:table-row>",
       u"content.xml, строка 1, позиция 785: текст строки 2 длиннее 16777216 знаков"},
      {"blanks past the row's bound across cells",
       "<table:table-row>" + Cell("<text:s text:c=\"1048576\"/>", "table:number-columns-repeated=\"16\"") +
           Cell("<text:s/>") + "</table:table-row>",
       u"content.xml, строка 1, позиция 735: текст строки 1 длиннее 16777216 знаков"},
      {"a full row repeated into more cells than sheets give",
       "<table:table-row table:number-rows-repeated=\"5000\">" + Cell("x", "table:number-columns-repeated=\"16384\"") +
           "</table:table-row>",
       u"content.xml, строка 1, позиция 720: повторённых ячеек больше, чем бывает на листе"},
      {"a row of a thousand characters repeated into more text than repeats may give",
       "<table:table-row table:number-rows-repeated=\"2000000\">" + Cell(std::string(1000, 'x')) + "</table:table-row>",
       u"content.xml, строка 1, позиция 1685: повторы дают больше 1073741824 знаков текста"},
  };
  for (const auto& c : cases) {
    try {
      TableRows(c.rows);
      // Records the failure and goes on, so one case that is read does not hide the results of the
      // others.
      ADD_FAILURE() << c.what << ": read";
    } catch (const TableFileError& error) {
      EXPECT_EQ(error.reason(), TableFileError::Reason::Damaged) << c.what;
      EXPECT_EQ(ToUtf8(error.detail()), ToUtf8(c.detail)) << c.what;
    }
  }
}

// Sixteen cells of the longest a cell may be: as long as a row may be.
TEST(OdsWorkbook, ARowAsLongAsTheBoundIsRead) {
  // 16 × 1,048,576 is 16,777,216, exactly the row's bound, which is therefore inclusive; the
  // refusal case with one blank more in a seventeenth cell marks the other side. Cells of blanks
  // alone still make a row here.
  const Rows rows = TableRows("<table:table-row>" + Cell("<text:s text:c=\"1048576\"/>", "table:number-columns-repeated=\"16\"") +
                              "</table:table-row>");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].cells, StringList(16, Text(kMaxCellUnits, u' ')));
}

TEST(OdsWorkbook, APackageWithoutContentIsDamaged) {
  const std::string bytes = testing::MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}});
  try {
    // Opening alone must throw, before any sheet is asked for.
    OpenOdsWorkbook(bytes);
    FAIL() << "read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()), "в книге нет части content.xml");
  }
}

}  // namespace
}  // namespace ap
