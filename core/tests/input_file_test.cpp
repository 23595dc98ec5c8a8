/*
 * Follows a file from its bytes to the converted table: what kind it is, which of its sheets is
 * taken, what the user is told about that, and which rows and log lines come out. An InputFile
 * settles kind and sheet when it is constructed, so unreadable files, unknown sheets and stops are
 * expected as exceptions from there; its Convert then writes rows and log to two sinks. Choose and
 * Convert below wrap these two stages for the tests. Most workbooks are built in memory out of the
 * row constants.
 */
#include "core/input_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "core/text_format.h"
#include "core/utf8.h"
#include "support/encodings.h"
#include "support/list_conversion.h"
#include "support/workbook_files.h"

namespace ap {
namespace {

using testing::LinesOfLog;
using testing::MakeOds;
using testing::MakeXlsx;
using testing::RowsOfFile;
using testing::StringSink;
using testing::XlsxSheet;

// A row of inline strings, as <sheetData> holds it.
std::string Row(int number, const std::vector<std::string>& cells) {
  // The row carries its number, so a caller can leave gaps: Row(1) followed by Row(3) is a sheet
  // without a row 2. The cells carry no reference and fill the columns from the first one on.
  // Their text goes into the XML as it is, so it must hold no markup characters.
  std::string row = "<row r=\"" + std::to_string(number) + "\">";
  for (const std::string& cell : cells) row += "<c t=\"inlineStr\"><is><t>" + cell + "</t></is></c>";
  return row + "</row>";
}

// Four kinds of sheet for the choice to tell apart: a header with a contact column, a table
// without one, a header in row 3 below a title and a gap, and bare phone numbers with no header at
// all.
const std::string kContacts = Row(1, {"Имя", "Телефон"}) + Row(2, {"Иван", "89161234567"});
const std::string kNoContacts = Row(1, {"Месяц", "Сумма"}) + Row(2, {"Январь", "100"});
const std::string kTitled = Row(1, {"Выгрузка от 01.12.2026"}) + Row(3, {"ФИО", "E-mail"}) + Row(4, {"Анна", "a@x.ru"});
const std::string kList = Row(1, {"8 916 123-45-67"}) + Row(2, {"+7 903 765-43-21"});

// What the user is told about the choice. No value in others means that there is no line about
// other sheets, which is different from an empty line.
struct Chosen {
  Text fileLine;
  std::optional<Text> others;
  bool operator==(const Chosen&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Chosen. It turns the UTF-16 texts into UTF-8 to make a failed comparison readable.
void PrintTo(const Chosen& chosen, std::ostream* out) {
  *out << ToUtf8(chosen.fileLine) << " | " << (chosen.others ? ToUtf8(*chosen.others) : "no other sheets");
}

// Opens the bytes and returns the lines without converting anything. The file name is the same for
// each kind of file, so an .ods book is also told as "книга.xlsx" here. Without a sheet the choice
// is left to InputFile; an unknown one lets UnknownSheet through to the caller.
Chosen Choose(const std::string& bytes, std::optional<Text> sheet = std::nullopt) {
  const InputFile file(bytes, {.sheet = sheet});
  return {file.FileLine(u"книга.xlsx"), file.OtherSheetsLine(u"выберите лист: --sheet")};
}

TEST(InputFile, TakesTheFirstVisibleSheetThatShowsContactColumns) {
  const std::optional<Text> none;
  const struct {
    const char* what;
    std::vector<XlsxSheet> sheets;
    // With several sheets of contacts the first visible one, "Клиенты", is taken, and "Партнёры"
    // and "Номера" are offered as others. "Сводка" is not offered, having no contacts, nor is
    // "Скрытый", being hidden although it has them. Where no sheet shows contacts, a hidden one in
    // first place is still passed over for the first visible one.
    Chosen chosen;
  } cases[] = {
      {"one sheet", {{"Лист1", kContacts}}, {u"Файл: книга.xlsx (книга Excel, лист \"Лист1\")", none}},
      {"a summary before the contacts",
       {{"Сводка", kNoContacts}, {"Контакты", kContacts}},
       {u"Файл: книга.xlsx (книга Excel, лист \"Контакты\")", none}},
      {"the contacts below title lines", {{"Сводка", kNoContacts}, {"Выгрузка", kTitled}},
       {u"Файл: книга.xlsx (книга Excel, лист \"Выгрузка\")", none}},
      {"a list without a header", {{"Сводка", kNoContacts}, {"Номера", kList}},
       {u"Файл: книга.xlsx (книга Excel, лист \"Номера\")", none}},
      {"a hidden sheet passed over, and not named among the others",
       {{"Скрытый", kContacts, "hidden"}, {"Сводка", kNoContacts}, {"Клиенты", kContacts}},
       {u"Файл: книга.xlsx (книга Excel, лист \"Клиенты\")", none}},
      {"several sheets with contacts",
       {{"Сводка", kNoContacts}, {"Клиенты", kContacts}, {"Партнёры", kTitled}, {"Скрытый", kContacts, "hidden"}, {"Номера", kList}},
       {u"Файл: книга.xlsx (книга Excel, лист \"Клиенты\")",
        u"Другие листы с контактами: \"Партнёры\", \"Номера\" (выберите лист: --sheet)"}},
      {"none shows contacts: the first visible sheet",
       {{"Скрытый", kNoContacts, "hidden"}, {"Сводка", kNoContacts}, {"Итоги", kNoContacts}},
       {u"Файл: книга.xlsx (книга Excel, лист \"Сводка\")", none}},
      {"an empty first sheet", {{"Пустой", ""}, {"Клиенты", kContacts}},
       {u"Файл: книга.xlsx (книга Excel, лист \"Клиенты\")", none}},
  };
  for (const auto& c : cases) EXPECT_EQ(Choose(MakeXlsx(c.sheets)), c.chosen) << c.what;
}

TEST(InputFile, TheSheetOfAGivenNameElseTheNthVisibleOne) {
  // Places count visible sheets only: "Сводка" is 1, "Клиенты" 2, "Партнёры" 3 and the sheet named
  // "1" is 4. In the book itself "Партнёры" stands fourth, after the hidden sheet.
  const std::string bytes = MakeXlsx({{"Сводка", kNoContacts},
                                      {"Клиенты", kContacts},
                                      {"Скрытый", kContacts, "hidden"},
                                      {"Партнёры", kTitled},
                                      {"1", kList}});
  const auto line = [](TextView sheet) { return Concat(u"Файл: книга.xlsx (книга Excel, лист \"", sheet, u"\")"); };
  EXPECT_EQ(Choose(bytes, u"Партнёры").fileLine, line(u"Партнёры"));
  EXPECT_EQ(Choose(bytes, u"Скрытый").fileLine, line(u"Скрытый"));  // by its name, a hidden sheet too
  EXPECT_EQ(Choose(bytes, u"3").fileLine, line(u"Партнёры"));       // the third visible one
  EXPECT_EQ(Choose(bytes, u"1").fileLine, line(u"1"));              // a name before a place
  // A sheet chosen by the user is kept even without contacts, and the sheets that have them are
  // still offered, all but the hidden one.
  EXPECT_EQ(Choose(bytes, u"Сводка"),
            (Chosen{line(u"Сводка"), u"Другие листы с контактами: \"Клиенты\", \"Партнёры\", \"1\" (выберите лист: --sheet)"}));
  // "5" is past the four visible sheets, though the book has five; "0" fails because places begin
  // at one; "клиенты" fails because names are compared with their case.
  for (const Text wanted : {u"5", u"0", u"клиенты", u"Нет такого", u""}) {
    try {
      Choose(bytes, wanted);
      ADD_FAILURE() << ToUtf8(wanted) << ": chosen";
    } catch (const UnknownSheet& error) {
      EXPECT_EQ(error.wanted(), wanted);
      // The error lists the sheets in the book's own order, the hidden one included and marked as
      // such. The count is asserted first because the checks after it index the list.
      ASSERT_EQ(error.sheets().size(), 5u);
      EXPECT_EQ(error.sheets()[2].name, u"Скрытый");
      EXPECT_FALSE(error.sheets()[2].visible);
    }
  }
}

// One conversion's outcome, with both outputs split into lines for comparing.
struct Converted {
  ConversionSummary summary;
  StringList rows, log;
};

// Opens and converts in one go, so faults in opening come out of here too.
Converted Convert(const std::string& bytes, const InputOptions& options = {}) {
  const InputFile file(bytes, options);
  StringSink rows, log;
  Converted c;
  // Fills both sinks, so their texts are split into lines only after it.
  c.summary = file.Convert(rows, log);
  c.rows = RowsOfFile(rows.text);
  c.log = LinesOfLog(log.text);
  return c;
}

// Rows count as the sheet shows them, from the header's row; rows of blanks
// alone are left out without a word, however many.
TEST(InputFile, ConvertsTheSheetToldWithItsRowNumbers) {
  // The header is in row 4 and counts as row 0 of the messages: row 5 is told as "Строка 1" and
  // row 9 as "Строка 5". Row 6 holds only blanks and rows 7 and 8 do not exist, yet all three keep
  // their numbers.
  const std::string sheet = Row(2, {"Выгрузка"}) + Row(4, {"Имя", "Телефон", "Email"}) + Row(5, {"Иван", "89161234567", "I@x.ru"}) +
                            Row(6, {" ", ""}) + Row(9, {"Пётр", "123", "p@x.ru"});
  const Converted c = Convert(MakeXlsx({{"Сводка", kNoContacts}, {"Клиенты", sheet}}));
  // The phone column is renamed to "phone", the number's leading 8 becomes 7 and the address goes
  // to lower case. The invalid "123" leaves an empty cell, but its row stays, as it still has an
  // address.
  EXPECT_EQ(c.rows, (StringList{u"\"Имя\",\"phone\",\"Email\"", u"\"Иван\",\"79161234567\",\"i@x.ru\"", u"\"Пётр\",\"\",\"p@x.ru\""}));
  // Only the beginning of the log is compared. One row counts as skipped above the header, the
  // title, and not the empty ones around it. Columns are told from zero, so the second one is
  // "позиция 1". The invalid number is still counted among the phones of its row.
  EXPECT_EQ(StringList(c.log.begin(), c.log.begin() + 7),
            (StringList{u"Строки над заголовком пропущены: 1", u"Найдена колонка phone: позиция 1",
                        u"Найдена колонка email: позиция 2", u"Телефоны взяты из колонок: \"Телефон\" (позиция 1)",
                        u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1",
                        u"Строка 5: невалидный телефон \"123\" - удален",
                        u"Строка 5: обработано - телефонов: 1, email: 1, создано строк: 1"}));
  EXPECT_EQ(c.summary.resultRows, 2);
}

TEST(InputFile, AWorkbookWithoutSheetsIsAnEmptyTable) {
  // A spreadsheet with no table in it: the constructor must accept it, and there is no sheet to
  // name or offer.
  const std::string bytes = MakeOds("");
  const InputFile file(bytes);
  EXPECT_EQ(file.FileLine(u"a.ods"), u"Файл: a.ods (книга OpenDocument)");
  EXPECT_FALSE(file.OtherSheetsLine());
  StringSink rows, log;
  // Converting it is no error either; the summary just reports that no columns were found.
  EXPECT_FALSE(file.Convert(rows, log).columnsFound);
}

// The same choice for every kind of file of several tables: the tables of
// an .ods file and of an HTML page.
TEST(InputFile, ChoosesAmongTheTablesOfEveryKind) {
  const std::string ods = MakeOds(
      "<table:table table:name=\"Сводка\"><table:table-row><table:table-cell><text:p>Итого</text:p></table:table-cell>"
      "</table:table-row></table:table>"
      "<table:table table:name=\"Клиенты\"><table:table-row><table:table-cell><text:p>email</text:p></table:table-cell>"
      "</table:table-row></table:table>"
      "<table:table table:name=\"Ещё\"><table:table-row><table:table-cell><text:p>phone</text:p></table:table-cell>"
      "</table:table-row></table:table>");
  // A header cell alone is enough to make a sheet one of contacts; neither of these two tables has
  // a row below it.
  EXPECT_EQ(Choose(ods), (Chosen{u"Файл: книга.xlsx (книга OpenDocument, лист \"Клиенты\")",
                                 u"Другие листы с контактами: \"Ещё\" (выберите лист: --sheet)"}));
  const std::string html = testing::ToCp1251(
      u"<meta charset=\"windows-1251\"><table><tr><td>Отчёт</td></tr></table>"
      u"<table><tr><th>Клиент</th><th>Телефон</th></tr><tr><td>Ли</td><td>8 916 123 45 67</td></tr></table>");
  const InputFile page(html);
  // For an HTML page the line gives the charset and names no table, although the second one was
  // taken.
  EXPECT_EQ(page.FileLine(u"crm.xls"), u"Файл: crm.xls (таблица HTML, кодировка Windows-1251)");
  const Converted c = Convert(html);
  EXPECT_EQ(c.rows, (StringList{u"\"Клиент\",\"phone\"", u"\"Ли\",\"79161234567\""}));
  // No table is called "1", so the first one by place is read, which has no contact columns.
  EXPECT_EQ(Convert(html, {.sheet = u"1"}).summary.columnsFound, false);
  // Tables of a page can also be chosen by the names they get from their place.
  EXPECT_EQ(Convert(html, {.sheet = u"Таблица 2"}).summary.resultRows, 1);
}

// A stop asked while a workbook is opened (its parts read, an .ods file's
// content read through, an HTML page's tables or a vCard file's cards
// found) ends the opening there; unasked, the same files open.
TEST(InputFile, AStopEndsTheOpeningOfEveryKindOfWorkbook) {
  const std::vector<std::pair<const char*, std::string>> books = {
      {"xlsx", MakeXlsx({{"Клиенты", kContacts, ""}})},
      {"ods", MakeOds("<table:table table:name=\"Клиенты\"><table:table-row><table:table-cell><text:p>email</text:p>"
                      "</table:table-cell></table:table-row></table:table>")},
      {"html", "<table><tr><th>Телефон</th></tr><tr><td>89161234567</td></tr></table>"},
      {"vcard", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ли\r\nTEL:89161234567\r\nEND:VCARD\r\n"},
  };
  for (const auto& [kind, bytes] : books) {
    SCOPED_TRACE(kind);
    // InputFile gets the flag's address, so the flag is declared before it and outlives it.
    std::atomic<bool> stop{false};
    // Shows first that the bytes open at all, so that the exception below can only come from the
    // stop.
    EXPECT_NO_THROW(InputFile(bytes, {.stop = &stop}));
    // Set before the opening starts, so it does not depend on timing between threads.
    stop = true;
    EXPECT_THROW(InputFile(bytes, {.stop = &stop}), ConversionStopped);
  }
}

// What is no workbook, HTML page or address book is read as a table saved
// as text, with the user's delimiter and encoding; a workbook takes neither.
TEST(InputFile, TextTablesAsBeforeAndTheUsersChoicesWhereTheyApply) {
  // The text begins with "<" and yet is no HTML page: an address in angle brackets opens no table.
  // It has no header either, so the result gets an "email" column of its own, with the brackets
  // gone.
  const std::string list = "<ivan@mail.ru>\r\n<petr@mail.ru>\r\n";
  const InputFile text(list);
  EXPECT_EQ(text.kind(), FileKind::TextTable);
  EXPECT_EQ(text.FileLine(u"a.txt"), u"Файл: a.txt (кодировка UTF-8, разделитель: табуляция)");
  EXPECT_EQ(Convert(list).rows, (StringList{u"\"email\"", u"\"ivan@mail.ru\"", u"\"petr@mail.ru\""}));

  const std::string cp1251 = testing::ToCp1251(u"Имя,Телефон\r\nИван,89161234567\r\n");
  const InputFile forced(cp1251, {.encoding = Encoding::Cp1251, .delimiter = kComma});
  EXPECT_EQ(forced.FileLine(u"b.csv"), u"Файл: b.csv (кодировка Windows-1251, разделитель: запятая)");

  const std::string book = MakeXlsx({{"Лист1", kContacts}});
  // Both options would be wrong for this book; equal rows show that they were ignored.
  EXPECT_EQ(Convert(book, {.encoding = Encoding::Utf16Le, .delimiter = kComma}).rows, Convert(book).rows);

  // The card names no charset for its Windows-1251 text, so only the user's encoding can give the
  // name back.
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:" + testing::ToCp1251(u"Пётр") + "\r\nTEL:89161234567\r\nEND:VCARD\r\n";
  const InputFile vcard(card, {.encoding = Encoding::Cp1251, .sheet = u"7"});  // an address book has no sheets to pick
  EXPECT_EQ(vcard.FileLine(u"c.vcf"), u"Файл: c.vcf (vCard, карточек: 1)");
  // The columns of an address book do not depend on what the cards hold: organisation and email
  // are there, though this card has neither.
  EXPECT_EQ(Convert(card, {.encoding = Encoding::Cp1251}).rows, (StringList{u"\"Имя\",\"Организация\",\"phone\",\"email\"", u"\"Пётр\",\"\",\"79161234567\",\"\""}));
}

// Refused before anything is converted, with the reason the front ends tell.
TEST(InputFile, RefusesWhatIsNoTableToRead) {
  using Reason = TableFileError::Reason;
  const struct {
    const char* what;
    std::string bytes;
    // Each kind has a reason of its own, so that it can be explained to the user. The ZIP cut at
    // 3000 bytes is Damaged because an archive's directory stands at its end; the text table is
    // DamagedText because D0 begins a two-byte character and a carriage return follows.
    Reason reason;
  } cases[] = {
      {"binary .xls", testing::Fixture("workbook.xls"), Reason::Excel97},
      {"a password", testing::Fixture("workbook-protected.xlsx"), Reason::Encrypted},
      {"XML Spreadsheet 2003", testing::Fixture("workbook-2003.xml"), Reason::Xml2003},
      {"a ZIP of other files", testing::MakeZip({{"readme.txt", "hello"}}), Reason::ZipNoWorkbook},
      {"a ZIP cut short", testing::Fixture("workbook.xlsx").substr(0, 3000), Reason::Damaged},
      {"damaged UTF-8", ToUtf8(u"phone\r\nИван Петров ") + "\xD0\r\n", Reason::DamagedText},
  };
  for (const auto& c : cases) {
    try {
      // The constructor alone has to refuse the file; Convert is not called.
      InputFile file(c.bytes);
      ADD_FAILURE() << c.what << ": read";
    } catch (const TableFileError& error) {
      EXPECT_EQ(error.reason(), c.reason) << c.what << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace ap
