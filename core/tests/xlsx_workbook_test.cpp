#include "core/xlsx_workbook.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/table_file.h"
#include "core/utf8.h"
#include "support/workbook_files.h"

namespace ap {
namespace {

using testing::Fixture;
using testing::MakeXlsx;
using testing::ReadAllRows;
using testing::ReadRow;
using testing::SampleWorkbookContacts;
using Rows = std::vector<ReadRow>;

// What LibreOffice Calc saved: every kind of value as the sheet shows it.
TEST(XlsxWorkbook, ReadsWhatLibreOfficeSaved) {
  const std::string bytes = Fixture("workbook.xlsx");
  const auto book = OpenXlsxWorkbook(bytes);
  ASSERT_EQ(book->sheets().size(), 2u);
  EXPECT_EQ(book->sheets()[0].name, u"Контакты");
  EXPECT_TRUE(book->sheets()[0].visible);
  EXPECT_EQ(book->sheets()[1].name, u"Скрытый");
  EXPECT_FALSE(book->sheets()[1].visible);
  EXPECT_EQ(ReadAllRows(*book, 0), SampleWorkbookContacts());
  EXPECT_EQ(ReadAllRows(*book, 1), (Rows{{1, {u"phone"}}, {2, {u"79000000000"}}}));
}

Rows SheetRows(const std::string& sheetData, const std::vector<std::string>& strings = {}, std::string_view styles = {},
               std::string_view workbookPr = {}) {
  const std::string bytes = MakeXlsx({{"Лист1", sheetData, ""}}, strings, styles, workbookPr);
  return ReadAllRows(*OpenXlsxWorkbook(bytes));
}

TEST(XlsxWorkbook, PlacesCellsByTheirReferencesAndFollowsThePreviousWithout) {
  EXPECT_EQ(SheetRows("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>b</t></is></c><c t=\"inlineStr\"><is><t>c</t></is></c>"
                      "<c r=\"E2\" t=\"inlineStr\"><is><t>e</t></is></c><c r=\"F2\"/></row>"
                      "<row><c t=\"inlineStr\"><is><t>a</t></is></c></row>"
                      "<row r=\"7\" spans=\"1:3\"/><row r=\"9\"><c r=\"C9\" s=\"0\"/></row>"
                      "<row r=\"10\"><c r=\"AA10\"><v>1</v></c></row>"),
            (Rows{{2, {u"", u"b", u"c", u"", u"e"}}, {3, {u"a"}}, {10, [] {
                     StringList cells(26);  // AA is the 27th column
                     cells.emplace_back(u"1");
                     return cells;
                   }()}}));
}

TEST(XlsxWorkbook, TextOfEveryKind) {
  const std::vector<std::string> strings = {
      "простой", "<r><t>Жир</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">ный </t></r><rPh sb=\"0\" eb=\"1\"><t>фонетика</t></rPh>",
      "две_x000D_\nстроки_x000A_три", "_x005F_x0041_ и &amp;"};
  EXPECT_EQ(SheetRows("<row r=\"1\">"
                      "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
                      "<c r=\"D1\" t=\"s\"><v>3</v></c>"
                      "<c r=\"E1\" t=\"str\"><f>A1&amp;\"!\"</f><v>простой!</v></c>"
                      "<c r=\"F1\" t=\"inlineStr\"><is><r><t>в</t></r><r><t>строке</t></r></is></c>"
                      "<c r=\"G1\" t=\"b\"><v>1</v></c><c r=\"H1\" t=\"b\"><v>0</v></c>"
                      "<c r=\"I1\" t=\"e\"><v>#N/A</v></c><c r=\"J1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c>"
                      "<c r=\"K1\" t=\"d\"><v>2024-03-01T14:30:00</v></c><c r=\"L1\" t=\"d\"><v>2024-03-01</v></c>"
                      "<c r=\"M1\" t=\"s\"/>"
                      "<c r=\"N1\" t=\"inlineStr\"><is><t>a&#13;&#10;b&#13;c</t></is></c>"
                      "</row>",
                      strings),
            (Rows{{1,
                   {u"простой", u"Жирный ", u"две\nстроки\nтри", u"_x0041_ и &", u"простой!", u"встроке", u"ИСТИНА", u"ЛОЖЬ",
                    u"#N/A", u"#DIV/0!", u"01.03.2024 14:30", u"01.03.2024", u"", u"a\nb\nc"}}}));
}

// Styles: 0 General, 1 built-in date 14, 2 a custom date and time, 3 a custom
// duration, 4 a custom format whose letters are all quoted or bracketed, 5
// built-in time 20, 6 built-in 22 (date and time), 7 a custom time.
constexpr std::string_view kStyles =
    "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\\ hh:mm\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"[h]:mm\"/><numFmt numFmtId=\"166\" formatCode=\"[Red]0&quot; дней&quot;\"/>"
    "<numFmt numFmtId=\"167\" formatCode=\"h:mm AM/PM\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
    "<xf numFmtId=\"166\"/><xf numFmtId=\"20\"/><xf numFmtId=\"22\"/><xf numFmtId=\"167\"/></cellXfs>"
    "<dxfs count=\"1\"><dxf><numFmt numFmtId=\"14\" formatCode=\"yyyy\"/></dxf></dxfs>";

TEST(XlsxWorkbook, NumbersAsInGeneralFormatAndDatesByTheirStyle) {
  const struct {
    const char* value;
    int style;
    TextView shown;
  } cases[] = {
      {"79161234567", 0, u"79161234567"},
      {"7.9161234567E10", 0, u"79161234567"},
      {"1234.5", 0, u"1234,5"},
      {"0.30000000000000004", 0, u"0,3"},
      {"45352", 1, u"01.03.2024"},
      {"45352.604166666664", 1, u"01.03.2024 14:30"},
      {"45352.604166666664", 2, u"01.03.2024 14:30"},
      {"45352", 2, u"01.03.2024"},
      {"0.604166666666667", 3, u"14:30"},
      {"1.5", 3, u"36:00"},
      {"1.5", 7, u"12:00"},
      {"45352.604166666664", 5, u"14:30"},
      {"45352.5", 6, u"01.03.2024 12:00"},
      {"12", 4, u"12"},
      {"-1", 1, u"-1"},  // no date before the first day: the number
      {"1e300", 1, u"1E+300"},
      {"abc", 0, u"abc"},  // no number: as it is stored
  };
  for (const auto& c : cases) {
    const std::string cell = "<row r=\"1\"><c r=\"A1\" s=\"" + std::to_string(c.style) + "\"><v>" + c.value + "</v></c></row>";
    EXPECT_EQ(SheetRows(cell, {}, kStyles), (Rows{{1, {Text(c.shown)}}})) << c.value << " in style " << c.style;
  }
}

// Styles of tens of thousands of number formats and cell formats, as some
// generators write them: each cell format shows the shape of its own number
// format, the last code of an id given twice, a built-in id its built-in one.
TEST(XlsxWorkbook, ManyNumberFormatsEachCellFormatShowsItsOwn) {
  constexpr int kFormats = 20000;
  const struct {
    const char* code;
    TextView shown;  // of 1.75
  } formats[] = {{"0.00", u"1,75"}, {"dd.mm.yyyy", u"01.01.1900 18:00"}, {"hh:mm", u"18:00"}, {"[h]:mm", u"42:00"}};
  std::string styles = "<numFmts>";
  for (int k = 0; k < kFormats; ++k) {
    styles += "<numFmt numFmtId=\"" + std::to_string(164 + k) + "\" formatCode=\"" + formats[k % 4].code + "\"/>";
  }
  styles += "<numFmt numFmtId=\"165\" formatCode=\"General\"/></numFmts><cellXfs>";  // 165, a date, again
  // Cell format k names format 164 + (k * 7919) % kFormats: the ids in no order.
  const auto formatOf = [](int k) { return k * 7919 % kFormats; };
  for (int k = 0; k < kFormats; ++k) styles += "<xf numFmtId=\"" + std::to_string(164 + formatOf(k)) + "\"/>";
  styles += "<xf numFmtId=\"14\"/><xf numFmtId=\"20\"/><xf numFmtId=\"0\"/></cellXfs>";

  const auto shownBy = [&](int style) -> Text {
    if (style == kFormats) return u"01.01.1900 18:00";
    if (style == kFormats + 1) return u"18:00";
    if (style >= kFormats + 2 || formatOf(style) == 1) return u"1,75";  // General, or no such cell format
    return Text(formats[formatOf(style) % 4].shown);
  };
  std::string row = "<row r=\"1\">";
  StringList expected;
  // 17679 names 165.
  for (const int style : {0, 1, 2, 3, 4, 5, 6, 7, 9999, 12345, 17679, 19998, 19999, 20000, 20001, 20002, 20003}) {
    row += "<c s=\"" + std::to_string(style) + "\"><v>1.75</v></c>";
    expected.push_back(shownBy(style));
  }
  ASSERT_NE(std::find(expected.begin(), expected.end(), u"42:00"), expected.end());
  EXPECT_EQ(SheetRows(row + "</row>", {}, styles), (Rows{{1, expected}}));
}

TEST(XlsxWorkbook, Date1904CountsFromItsOwnFirstDay) {
  const std::string cell = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>43890</v></c></row>";
  EXPECT_EQ(SheetRows(cell, {}, kStyles, "<workbookPr date1904=\"1\"/>"), (Rows{{1, {u"01.03.2024"}}}));
  EXPECT_EQ(SheetRows(cell, {}, kStyles, "<workbookPr date1904=\"false\"/>"), (Rows{{1, {u"29.02.2020"}}}));
}

TEST(XlsxWorkbook, SheetsInTheWorkbooksOrderWithTheirVisibility) {
  const std::string bytes = MakeXlsx({{"Первый", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", ""},
                                      {"Скрытый", "<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>", "hidden"},
                                      {"Очень скрытый", "<row r=\"1\"><c r=\"A1\"><v>3</v></c></row>", "veryHidden"},
                                      {"Последний", "", "visible"}});
  const auto book = OpenXlsxWorkbook(bytes);
  std::vector<std::pair<Text, bool>> sheets;
  for (const SheetInfo& sheet : book->sheets()) sheets.emplace_back(sheet.name, sheet.visible);
  EXPECT_EQ(sheets, (std::vector<std::pair<Text, bool>>{
                        {u"Первый", true}, {u"Скрытый", false}, {u"Очень скрытый", false}, {u"Последний", true}}));
  EXPECT_EQ(ReadAllRows(*book, 2), (Rows{{1, {u"3"}}}));
  EXPECT_EQ(ReadAllRows(*book, 3), Rows{});
}

// A sheet of a million formatted empty rows gives nothing and holds nothing.
TEST(XlsxWorkbook, EmptyRowsGiveNoRows) {
  std::string data = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>phone</t></is></c></row>";
  for (int r = 2; r <= 1'000'000; ++r) data += "<row r=\"" + std::to_string(r) + "\" s=\"1\" customFormat=\"1\"/>";
  data += "<row r=\"1000001\"><c r=\"A1000001\"><v>79000000000</v></c></row>";
  EXPECT_EQ(SheetRows(data), (Rows{{1, {u"phone"}}, {1'000'001, {u"79000000000"}}}));
}

struct DamagedCase {
  const char* what;
  std::string sheetData;
  TextView detail;  // the refusal's detail
};

TEST(XlsxWorkbook, DamagedSheetsAreRefusedSayingWhatAndWhere) {
  const DamagedCase cases[] = {
      {"rows out of order", "<row r=\"3\"><c><v>1</v></c></row><row r=\"2\"><c><v>1</v></c></row>",
       u"xl/worksheets/sheet1.xml, строка 2, позиция 199: строка 2 идёт после строки 3"},
      {"cells out of order", "<row r=\"1\"><c r=\"C1\"><v>1</v></c><c r=\"B1\"><v>1</v></c></row>",
       u"xl/worksheets/sheet1.xml, строка 2, позиция 200: ячейка B1 идёт не по порядку"},
      {"a shared string that is not there", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>",
       u"xl/worksheets/sheet1.xml, строка 2, позиция 202: нет общей строки «5»"},
      {"a column past the sheet", "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>",
       u"xl/worksheets/sheet1.xml, строка 2, позиция 178: столбцов больше, чем бывает на листе"},
      {"a row past the sheet", "<row r=\"99999999\"><c><v>1</v></c></row>",
       u"xl/worksheets/sheet1.xml, строка 2, позиция 167: неверный номер строки «99999999»"},
      {"elements nested deeper than any sheet's", [] {
         std::string tags;
         for (int k = 0; k < 300; ++k) tags += "<a>";
         return tags;
       }(),
       u"xl/worksheets/sheet1.xml, строка 2, позиция 929: элементы вложены глубже 256 уровней"},
      {"markup cut short", "<row r=\"1\"><c r=\"A1\"><v>1</v></c>",
       u"xl/worksheets/sheet1.xml, строка 2, позиция 202: закрывающий тег не совпадает с открытым"},
  };
  for (const DamagedCase& c : cases) {
    const std::string bytes = MakeXlsx({{"Лист1", c.sheetData, ""}});
    try {
      ReadAllRows(*OpenXlsxWorkbook(bytes));
      ADD_FAILURE() << c.what << ": read";
    } catch (const TableFileError& error) {
      EXPECT_EQ(error.reason(), TableFileError::Reason::Damaged) << c.what;
      EXPECT_EQ(ToUtf8(error.detail()), ToUtf8(c.detail)) << c.what;
    }
  }
}

// A sheet large enough to be parsed in pieces side by side gives the rows of
// one parser: numbered across the pieces (rows without a reference follow
// the one before, in another piece too), with the shared strings read in
// pieces as well; a row out of order in a late piece is refused as the
// part's one parser tells it, at its place.
TEST(XlsxWorkbook, ALargeSheetReadInPiecesGivesTheRowsOfOneParser) {
  const auto ascii = [](const std::string& text) { return Text(text.begin(), text.end()); };
  std::vector<std::string> strings;
  for (int k = 0; k < 40000; ++k) strings.push_back("string " + std::to_string(k) + std::string(20, 's'));
  std::string data;
  Rows expected;
  std::uint64_t number = 0;
  for (int k = 0; k < 60000; ++k) {
    number += k % 1000 == 999 ? 5 : 1;
    const bool referenced = k % 3 != 0 || k % 1000 == 999;
    data += referenced ? "<row r=\"" + std::to_string(number) + "\">" : "<row>";
    data += "<c t=\"s\"><v>" + std::to_string(k % 40000) + "</v></c><c><v>" + std::to_string(k) + "</v></c></row>";
    expected.push_back({number, {ascii(strings[k % 40000]), ascii(std::to_string(k))}});
    if (k % 10000 == 5) data += "<row r=\"" + std::to_string(++number) + "\" customFormat=\"1\"/>";  // empty: no row
  }
  ASSERT_GT(data.size(), std::size_t{3} << 20);
  EXPECT_EQ(SheetRows(data, strings), expected);

  const std::size_t late = data.find("<row r=\"55001\">");
  ASSERT_NE(late, std::string::npos);
  const std::string damaged = data.substr(0, late) + "<row r=\"7\"><c><v>1</v></c></row>" + data.substr(late);
  const std::string bytes = MakeXlsx({{"Лист1", damaged, ""}}, strings);
  const std::string part = testing::SpreadsheetMlPart("worksheet", "<sheetData>" + damaged + "</sheetData>");
  const std::size_t column = part.find("<row r=\"7\">") - part.find('\n');
  try {
    ReadAllRows(*OpenXlsxWorkbook(bytes));
    FAIL() << "read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()),
              "xl/worksheets/sheet1.xml, строка 2, позиция " + std::to_string(column) + ": строка 7 идёт после строки 55000");
  }
}

// One shared string of a million characters in every cell of a row: the
// row is refused at the cell that takes it past the bound.
TEST(XlsxWorkbook, ARowLongerThanTheBoundIsRefused) {
  std::string row = "<row r=\"1\"><c t=\"inlineStr\"><is><t>phone</t></is></c></row><row r=\"2\">";
  for (int k = 0; k < 300; ++k) row += "<c t=\"s\"><v>0</v></c>";
  row += "</row>";
  const std::string bytes = MakeXlsx({{"Лист1", row, ""}}, {std::string(1'000'000, 'x')});
  const std::string part = testing::SpreadsheetMlPart("worksheet", "<sheetData>" + row + "</sheetData>");
  const std::string cell = "<c t=\"s\"><v>0</v></c>";
  std::size_t seventeenth = part.find("<row r=\"2\">");
  for (int k = 0; k < 17; ++k) seventeenth = part.find(cell, seventeenth + 1);
  const std::size_t end = part.find("</c>", seventeenth);  // of the seventeenth cell
  try {
    ReadAllRows(*OpenXlsxWorkbook(bytes));
    FAIL() << "read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(error.reason(), TableFileError::Reason::Damaged);
    EXPECT_EQ(ToUtf8(error.detail()), "xl/worksheets/sheet1.xml, строка 2, позиция " +
                                          std::to_string(end - part.find('\n')) + ": текст строки 2 длиннее 16777216 знаков");
  }
}

// Rows of a few values far apart, in a sheet large enough to be read in
// pieces: each row as one parser gives it, the empty cells between kept.
TEST(XlsxWorkbook, EmptyCellsBetweenValuesInASheetReadInPieces) {
  std::string data;
  for (int r = 1; r <= 40000; ++r) {
    const std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c>" +
            (r % 2 == 0 ? "<c r=\"C" + n + "\"><v>3</v></c>" : "") + "<c r=\"AZ" + n + "\"><v>52</v></c></row>";
  }
  ASSERT_GT(data.size(), std::size_t{2} << 20);
  Rows expected;
  for (std::uint64_t r = 1; r <= 40000; ++r) {
    const std::string number = std::to_string(r);
    StringList cells(52);
    cells[0] = Text(number.begin(), number.end());
    if (r % 2 == 0) cells[2] = u"3";
    cells[51] = u"52";
    expected.push_back({r, cells});
  }
  EXPECT_TRUE(ReadAllRows(*OpenXlsxWorkbook(MakeXlsx({{"Лист1", data, ""}}))) == expected);
}

// A shared string of a thousand characters in every row of a sheet read in
// pieces: the pieces' text is many times their size, and the rows are read
// by one parser a row at a time instead, the same rows.
TEST(XlsxWorkbook, RowsOfLongSharedStringsInASheetReadInPieces) {
  const std::string shared(1000, 's');
  std::string data;
  for (int r = 1; r <= 60000; ++r) {
    const std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\"><c t=\"s\"><v>" + std::to_string(r % 2) + "</v></c><c><v>" + n + "</v></c></row>";
  }
  ASSERT_GT(data.size(), std::size_t{2} << 20);
  Rows expected;
  for (std::uint64_t r = 1; r <= 60000; ++r) {
    const std::string number = std::to_string(r);
    expected.push_back({r, {r % 2 == 0 ? Text(shared.begin(), shared.end()) : Text(u"short"), Text(number.begin(), number.end())}});
  }
  EXPECT_TRUE(ReadAllRows(*OpenXlsxWorkbook(MakeXlsx({{"Лист1", data, ""}}, {shared, "short"}))) == expected);
}

TEST(XlsxWorkbook, ADoctypeInAPartIsRefusedAndNoEntityIsExpanded) {
  testing::ZipPart workbook{"xl/workbook.xml",
                            "<?xml version=\"1.0\"?><!DOCTYPE workbook [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                            "<workbook><sheets><sheet name=\"&b;\" sheetId=\"1\"/></sheets></workbook>"};
  const std::string bytes = testing::MakeZip({workbook});
  try {
    OpenXlsxWorkbook(bytes);
    FAIL() << "read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(error.reason(), TableFileError::Reason::Damaged);
    EXPECT_EQ(ToUtf8(error.detail()), "xl/workbook.xml, строка 1, позиция 41: объявление DOCTYPE в части книги");
  }
}

// Two sheets of one part (names in any letter case): no program writes it,
// and a file of one large part would be read for each sheet naming it.
TEST(XlsxWorkbook, SheetsSharingAPartAreRefused) {
  const std::string ns = "http://schemas.openxmlformats.org/";
  const std::string relationship = "<Relationship Type=\"" + ns + "officeDocument/2006/relationships/worksheet\" ";
  const std::string bytes = testing::MakeZip(
      {{"_rels/.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                           ns + "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
       {"xl/workbook.xml", testing::SpreadsheetMlPart("workbook", "<sheets><sheet name=\"Первый\" r:id=\"rId1\"/>"
                                                                  "<sheet name=\"Второй\" r:id=\"rId2\"/></sheets>")},
       {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" + relationship +
                                          "Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>" + relationship +
                                          "Id=\"rId2\" Target=\"worksheets/Sheet1.xml\"/></Relationships>"},
       {"xl/worksheets/sheet1.xml", testing::SpreadsheetMlPart("worksheet", "<sheetData/>")}});
  try {
    OpenXlsxWorkbook(bytes);
    FAIL() << "read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()), "листы \"Первый\" и \"Второй\" указывают на одну часть");
  }
}

TEST(XlsxWorkbook, MissingPartsAreNamed) {
  std::string bytes = testing::MakeZip({{"_rels/.rels", "<Relationships/>"}});
  try {
    OpenXlsxWorkbook(bytes);
    FAIL() << "read";
  } catch (const TableFileError& error) {
    EXPECT_EQ(ToUtf8(error.detail()), "в книге нет части xl/workbook.xml");
  }
}

}  // namespace
}  // namespace ap
