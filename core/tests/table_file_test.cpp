#include "core/table_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/text_format.h"
#include "core/utf8.h"
#include "notation.h"
#include "support/encodings.h"
#include "support/list_conversion.h"

namespace ap {
namespace {

using namespace std::string_view_literals;
using testing::Expand;
using testing::ExpandAll;
using testing::LinesOfLog;
using testing::ReadFileCells;
using testing::RowsOfFile;
using testing::StringSink;
using testing::ToCp1251;
using testing::ToUtf16;
using Rows = std::vector<StringList>;

const std::string kUtf8Mark = "\xEF\xBB\xBF";

// How a test text is saved: the bytes, and the encoding they are read in.
struct Saving {
  const char* name;
  std::function<std::string(TextView)> save;
  Encoding read;
};

const Saving kSavings[] = {
    {"UTF-8", [](TextView t) { return ToUtf8(t); }, Encoding::Utf8},
    {"UTF-8 with a mark", [](TextView t) { return kUtf8Mark + ToUtf8(t); }, Encoding::Utf8},
    {"Windows-1251", [](TextView t) { return ToCp1251(t); }, Encoding::Cp1251},
    {"UTF-16LE with a mark", [](TextView t) { return "\xFF\xFE" + ToUtf16(t); }, Encoding::Utf16Le},
    {"UTF-16BE with a mark", [](TextView t) { return "\xFE\xFF" + ToUtf16(t, true); }, Encoding::Utf16Be},
    {"UTF-16LE without a mark", [](TextView t) { return ToUtf16(t); }, Encoding::Utf16Le},
    {"UTF-16BE without a mark", [](TextView t) { return ToUtf16(t, true); }, Encoding::Utf16Be},
};

// {D} stands for the delimiter.
Text WithDelimiter(TextView notation, char16_t delimiter) {
  Text text = Expand(notation);
  for (std::size_t at = text.find(u"{D}"); at != Text::npos; at = text.find(u"{D}")) text.replace(at, 3, 1, delimiter);
  return text;
}

// A quoted field that holds the delimiter, one with doubled quotes, Cyrillic
// letters past the first 1,000 bytes (so that UTF-16 shows its NULs there),
// and every kind of line break between rows.
TEST(ReadFileCells, ReadsEveryEncodingWithEveryDelimiter) {
  const Text padding(500, u'x');
  for (const char16_t delimiter : {kTab, u';', u','}) {
    const Text table = WithDelimiter(u"phone{D}email{D}name{CR}{LF}"
                                     u"9000000000{D}x@y.ru{D}" + padding + u"{LF}"
                                     u"{Q}9000000001{D} 9000000002{Q}{D}Ёж@пример.рф{D}{Q}ООО {Q}{Q}Ёлка{Q}{Q}{Q}{CR}"
                                     u"{D}{D}",
                                     delimiter);
    const Rows expected = {{u"phone", u"email", u"name"},
                           {u"9000000000", u"x@y.ru", padding},
                           {u"9000000001" + Text(1, delimiter) + u" 9000000002", u"Ёж@пример.рф", u"ООО \"Ёлка\""},
                           {u"", u"", u""}};
    for (const Saving& saving : kSavings) {
      const auto file = ReadFileCells(saving.save(table));
      EXPECT_EQ(file.format.encoding, saving.read) << saving.name << ", delimiter " << int(delimiter);
      EXPECT_EQ(file.format.delimiter, delimiter) << saving.name << ", delimiter " << int(delimiter);
      EXPECT_EQ(file.rows, expected) << saving.name << ", delimiter " << int(delimiter);
    }
  }
}

struct CellsCase {
  const char* what;
  TextView file;  // in the notation of the tests, saved as UTF-8
  Rows rows;
};

void ExpectCells(const CellsCase& c, std::optional<char16_t> delimiter = std::nullopt) {
  const auto file = ReadFileCells(ToUtf8(Expand(c.file)), std::nullopt, delimiter);
  Rows expected;
  for (const StringList& row : c.rows) {
    expected.emplace_back();
    for (const Text& cell : row) expected.back().push_back(Expand(cell));
  }
  EXPECT_EQ(file.rows, expected) << c.what;
}

// Fields of ";" and "," files as RFC 4180 has them, leniently: a quote opens
// a quoted field only where its closing quote ends the field, and within
// 100 line breaks.
TEST(ReadFileCells, ReadsQuotedFieldsOfCsvFiles) {
  const CellsCase cases[] = {
      {"line breaks in quoted fields, each one LF",
       u"phone;email;note{CR}{LF}"
       u"{Q}9000000001{LF}9000000002{Q};{Q}a@b.ru{CR}{LF}c@d.ru{Q};{Q}one{CR}two{CR}{CR}{LF}three{Q}{CR}{LF}"
       u"x;y;z",
       {{u"phone", u"email", u"note"},
        {u"9000000001{LF}9000000002", u"a@b.ru{LF}c@d.ru", u"one{LF}two{LF}{LF}three"},
        {u"x", u"y", u"z"}}},
      {"delimiters and doubled quotes in quoted fields",
       u"phone;email{LF}{Q}1;2{Q};{Q}{Q}{Q}a{Q}{Q};{Q}{LF}{Q}{Q};{Q}{Q}{Q}{Q}",
       {{u"phone", u"email"}, {u"1;2", u"{Q}a{Q};"}, {u"", u"{Q}"}}},
      {"a quote that does not close: an ordinary field, quotes kept",
       u"phone;email{LF}a;{Q}b;c{CR}{LF}d;e",
       {{u"phone", u"email"}, {u"a", u"{Q}b", u"c"}, {u"d", u"e"}}},
      {"a closing quote that text follows: an ordinary field",
       u"phone;email{LF}{Q}ab{Q}cd;x{LF}{Q}a{LF}b{Q}c;y",
       {{u"phone", u"email"}, {u"{Q}ab{Q}cd", u"x"}, {u"{Q}a"}, {u"b{Q}c", u"y"}}},
      {"a quote inside a field is content",
       u"phone;email{LF}ООО {Q}Юг{Q};a{Q}b{LF}",
       {{u"phone", u"email"}, {u"ООО {Q}Юг{Q}", u"a{Q}b"}}},
      {"empty lines and cells, a delimiter at the end",
       u"phone;email{LF}{LF};{LF}a;{CR}",
       {{u"phone", u"email"}, {}, {u"", u""}, {u"a", u""}}},
      {"a NUL ends the text",
       u"phone;email{LF}a;{Q}b{NUL}c{Q}{LF}d;e",
       {{u"phone", u"email"}, {u"a", u"{Q}b"}}},
      {"a header alone, without a line break", u"phone;email", {{u"phone", u"email"}}},
      {"nothing at all", u"", {}},
  };
  for (const auto& c : cases) ExpectCells(c);

  // "," files by the same rule; tabs are then content.
  ExpectCells({"a comma file", u"phone,email{LF}{Q}1,{LF}2{Q},a{TAB}b", {{u"phone", u"email"}, {u"1,{LF}2", u"a{TAB}b"}}});
}

TEST(ReadFileCells, AQuotedFieldMayHoldAHundredLineBreaksButNotMore) {
  for (const std::size_t breaks : {std::size_t{100}, std::size_t{101}}) {
    Text lines = u"l0";
    for (std::size_t k = 1; k <= breaks; ++k) lines += Concat(k % 2 == 0 ? u"\r\n" : u"\n", u"l", k);
    const Text file = u"phone;email\r\na;\"" + lines + u"\";b\r\nc;d";
    const auto read = ReadFileCells(ToUtf8(file));
    if (breaks == 100) {
      Text cell = lines;
      for (std::size_t at = cell.find(u"\r\n"); at != Text::npos; at = cell.find(u"\r\n")) cell.erase(at, 1);
      EXPECT_EQ(read.rows, (Rows{{u"phone", u"email"}, {u"a", cell, u"b"}, {u"c", u"d"}}));
      continue;
    }
    // A stray quote: every line is a row of its own, as in a file without it.
    // The header, the stray quote's line, the lines up to the closing quote's, that one, the last.
    ASSERT_EQ(read.rows.size(), 1 + 1 + (breaks - 1) + 1 + 1);
    EXPECT_EQ(read.rows[1], (StringList{u"a", u"\"l0"}));
    EXPECT_EQ(read.rows[2], StringList{u"l1"});
    EXPECT_EQ(read.rows[breaks + 1], (StringList{Concat(u"l", breaks) + u"\"", u"b"}));
    EXPECT_EQ(read.rows.back(), (StringList{u"c", u"d"}));
  }
}

// A tab-separated file is read as the clipboard's text: a record a row,
// whose quoted cells may hold line breaks but then no tab.
TEST(ReadFileCells, ReadsTabSeparatedFilesAsTheClipboardsText) {
  const CellsCase cases[] = {
      {"quotes and line breaks",
       u"phone{TAB}email{CR}{LF}{Q}a{TAB}b{Q}{TAB}{Q}x{LF}y{Q}{TAB}c",
       {{u"phone", u"email"}, {u"a{TAB}b", u"x{LF}y", u"c"}}},
      {"a quote that spans lines and tabs is a stray one",
       u"phone{TAB}email{LF}{Q}x{TAB}y{LF}z{Q}{TAB}c",
       {{u"phone", u"email"}, {u"{Q}x", u"y"}, {u"z{Q}", u"c"}}},
      {"a tab after the line break as well",
       u"phone{TAB}email{LF}{Q}x{LF}y{TAB}z{Q}{TAB}c",
       {{u"phone", u"email"}, {u"{Q}x"}, {u"y", u"z{Q}", u"c"}}},
  };
  for (const auto& c : cases) ExpectCells(c);
}

TEST(ReadFileCells, ASepLineNamesTheDelimiterAndIsNoPartOfTheTable) {
  const CellsCase cases[] = {
      {"sep=,", u"sep=,{CR}{LF}a;b,c{LF}1,2", {{u"a;b", u"c"}, {u"1", u"2"}}},
      {"sep= and a tab", u"sep={TAB}{LF}a;b{TAB}c", {{u"a;b", u"c"}}},
      {"sep=; with a mark", u"\uFEFFsep=;{CR}a,b;c", {{u"a,b", u"c"}}},
      {"sep=; alone", u"sep=;", {}},
      {"a NUL after the sep= line ends the text", u"sep=;{NUL}phone;email{LF}1;a@b.ru", {}},
      {"not exactly a sep= line", u"sep=; {LF}a;b", {{u"sep=", u" "}, {u"a", u"b"}}},
      {"another character", u"sep=|{LF}a|b", {{u"sep=|"}, {u"a|b"}}},
  };
  for (const auto& c : cases) ExpectCells(c);
  // A delimiter the user names wins; the sep= line is left out all the same.
  ExpectCells({"forced", u"sep=;{LF}a;b,c", {{u"a;b", u"c"}}}, u',');
}

TEST(DetectTableFormat, TakesTheDelimiterUnderWhichTheHeaderHoldsBothKinds) {
  const struct {
    TextView header;
    char16_t delimiter;
  } cases[] = {
      {u"Имя;phone;email", u';'},
      {u"Телефон,Эл. почта", u','},
      {u"phone\temail", kTab},
      {u"phone\temail\ta,b,c,d", kTab},          // both kinds beat more cells
      {u"phone;x,phone,email,y;email", u','},    // both kinds either way: the most cells
      {u"phone;a;x,phone,email,y;email", u';'},  // as many cells: ";" before ","
      {u"ФИО;Телефон", u';'},                    // one kind only: the most cells
      {u"a;b;c,d", u';'},
      {u"a;b,c", u';'},
      {u"a\tb;c", kTab},
      {u"a,b,c;d\te", u','},
      {u"\"a;b;c;d\",phone,email", u','},  // a quoted field holds the delimiter
      {u"phone;email\r\nx,y,z,w,v", u';'},  // the header tells, not the rows
      // A header found beats more cells, whatever kinds it names.
      {u"Фамилия, имя, отчество;Телефон\r\nИванов, Иван;89001112233", u';'},
      // Title lines above the header.
      {u"Выгрузка контактов от 01.12.2026;;;;\r\n\r\nИмя;Телефон;Email;Город;Комментарий\r\nИван;89001112233", u';'},
      // Headers either way: the rows that have its number of cells tell.
      {u"Телефон;x,Email\r\n1;2,3;4\r\n5;6,7;8", u','},
      {u"Телефон;x,Email\r\n1;2,3\r\n5;6,7", u';'},
      // No header: the rows that have the first row's cells, then a list found.
      {u"ИНН\tИмя\tКонтакт\r\n7700000001\tАнна\t+7 900 000-00-01, a@example.com", kTab},
      {u"Анна;8 900 000-00-01\r\nБорис, Глеб;8 900 000-00-02", u';'},
      {u"", kTab},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DetectTableFormat(ToUtf8(c.header)).delimiter, c.delimiter) << ToUtf8(c.header);
    EXPECT_EQ(DetectTableFormat(ToUtf8(c.header), std::nullopt, u';').delimiter, u';') << ToUtf8(c.header);
  }
}

// Bytes above 0x7F in valid UTF-8 sequences / all bytes above 0x7F: at 90 %
// and over (short of 100 %) the file is damaged UTF-8, below it Windows-1251.
// Damaged text is refused, naming the bad byte's offset and line.
TEST(DetectTableFormat, TellsTheEncodingByTheBytesOrRefusesDamagedText) {
  struct Damage {
    std::uint64_t offset, line;
  };
  const std::string eighteen = ToUtf8(u"Телефоны;ё");  // 18 bytes of letters in UTF-8
  const struct {
    std::string bytes;
    std::optional<Encoding> forced;
    Encoding encoding;
    std::size_t markSize = 0;
    std::optional<Damage> damage = std::nullopt;
  } cases[] = {
      {"", std::nullopt, Encoding::Utf8},
      {ToUtf8(u"Телефон;email"), std::nullopt, Encoding::Utf8},
      {ToCp1251(u"Телефон;email"), std::nullopt, Encoding::Cp1251},
      {eighteen + "\xE9\xE0\xEB", std::nullopt, Encoding::Cp1251},  // 18 of 21: under 90 %
      {ToUtf8(u"Телефон;email"), Encoding::Cp1251, Encoding::Cp1251},
      {ToUtf16(u"phone;email"), std::nullopt, Encoding::Utf16Le},
      {ToUtf16(u"phone;email", true), std::nullopt, Encoding::Utf16Be},
      // Cyrillic letters leave no NUL; the ASCII ones beside them do, all on
      // one side: eight of them are enough, however long the Russian lines.
      {ToUtf16(u"Телефон;email;Имя\r\n"), std::nullopt, Encoding::Utf16Le},
      {ToUtf16(u"Телефон;email;Имя\r\n", true), std::nullopt, Encoding::Utf16Be},
      {ToUtf16(u"Фамилия Имя Отчество;Мобильный телефон;Электронная почта;Комментарий менеджера\r\n"
               u"Иванов Иван Иванович;Петрова Анна Сергеевна\r\n"),
       std::nullopt, Encoding::Utf16Le},
      {ToUtf16(u"ИНН;Телефон;Эл. почта"), std::nullopt, Encoding::Utf8},  // four NULs: bytes
      {std::string("phone;email\0\r\n", 14), std::nullopt, Encoding::Utf8},  // a stray NUL in bytes
      {ToUtf16(Text(499, u'a') + u"ы"), std::nullopt, Encoding::Utf16Le},
      {ToUtf16(Text(500, u'a') + u"ы"), std::nullopt, Encoding::Utf16Le},  // past the first 1,000 bytes
      {ToUtf16(u"phone"), Encoding::Utf8, Encoding::Utf8},  // an encoding named wins over the NULs
      {kUtf8Mark + ToUtf8(u"ы"), Encoding::Cp1251, Encoding::Utf8, 3},  // a mark wins over an encoding named
      {"\xFF\xFE" + ToUtf16(u"ы"), std::nullopt, Encoding::Utf16Le, 2},
      {"\xFE\xFF" + ToUtf16(u"ы", true), Encoding::Utf8, Encoding::Utf16Be, 2},
      {"PKG;phone;email", std::nullopt, Encoding::Utf8},

      {eighteen + "\r\n\xE9\xE0", std::nullopt, Encoding::Utf8, 0, Damage{22, 2}},  // 18 of 20 bytes: 90 %
      {ToUtf8(u"a\r\nb\rc\n\nЁжики") + "\xD0", std::nullopt, Encoding::Utf8, 0, Damage{18, 5}},
      {ToUtf8(u"Ёжики\n") + "\xD0\x41", std::nullopt, Encoding::Utf8, 0, Damage{12, 2}},  // a lead byte alone
      {kUtf8Mark + ToCp1251(u"Телефон"), std::nullopt, Encoding::Utf8, 3, Damage{4, 1}},  // the mark decides
      {ToCp1251(u"phone\nТелефон"), Encoding::Utf8, Encoding::Utf8, 0, Damage{7, 2}},   // as does the encoding named
      {"\xFF\xFE" + ToUtf16(u"a\nb") + "c", std::nullopt, Encoding::Utf16Le, 2, Damage{8, 2}},
      {ToUtf16(u"ab") + "c", Encoding::Utf16Le, Encoding::Utf16Le, 0, Damage{4, 1}},
  };
  for (const auto& c : cases) {
    try {
      const TableFormat format = DetectTableFormat(c.bytes, c.forced);
      EXPECT_FALSE(c.damage) << "read: " << c.bytes;
      EXPECT_EQ(format.encoding, c.encoding) << c.bytes;
      EXPECT_EQ(format.markSize, c.markSize) << c.bytes;
      EXPECT_EQ(format.tableStart, c.markSize) << c.bytes;
    } catch (const TableFileError& e) {
      ASSERT_TRUE(c.damage) << e.what();
      EXPECT_EQ(e.reason(), TableFileError::Reason::DamagedText);
      EXPECT_EQ(e.encoding(), c.encoding) << c.bytes;
      EXPECT_EQ(e.offset(), c.damage->offset) << c.bytes;
      EXPECT_EQ(e.line(), c.damage->line) << c.bytes;
      const std::string at = "at byte offset " + std::to_string(c.damage->offset) + " (line " +
                             std::to_string(c.damage->line) + "): ";
      EXPECT_NE(std::string(e.what()).find(at), std::string::npos) << e.what();
    }
  }
}

// A first line longer than what the delimiter is told by: the start is cut
// between characters, never inside one.
TEST(DetectTableFormat, ReadsAFirstLineLongerThanAMegabyte) {
  Text line = u"phone;email";
  while (line.size() < 700'000) line += u";Ёжик";
  for (const std::string& bytes : {ToUtf8(line + u"\r\n9001112233;a@b.ru"), "\xFF\xFE" + ToUtf16(line + u"\U0001F600x\r\n")}) {
    EXPECT_EQ(DetectTableFormat(bytes).delimiter, u';');
  }
}

// Which files are tables saved as text, DetectFileKind tells first: what
// it leaves is read as text, markup-like lines and all.
TEST(DetectTableFormat, ReadsAnyTextItIsGiven) {
  EXPECT_EQ(DetectTableFormat("phone;<email>").delimiter, u';');
  const TableFormat list = DetectTableFormat("<ivan@mail.ru>\r\n<petr@mail.ru>\r\n");
  EXPECT_EQ(list.encoding, Encoding::Utf8);
  EXPECT_EQ(list.tableStart, 0u);
}

struct Converted {
  ConversionSummary summary;
  StringList rows, log;
};

Converted ConvertFile(std::string_view bytes, ConversionSettings settings = {}) {
  StringSink rows, log;
  Converted c;
  c.summary = ConvertTableFile(bytes, DetectTableFormat(bytes), rows, log, settings);
  c.rows = RowsOfFile(rows.text);
  c.log = LinesOfLog(log.text);
  return c;
}

// Exports put one number or address a line of a cell: there a line break
// separates values; in any other cell it is written as one blank, so that
// every result row stays one line. A row is a record, however many lines it
// takes in the file.
TEST(ConvertTableFile, LineBreaksInCellsSeparateValuesOrBecomeBlanks) {
  const Text table = u"Имя;\"Мобильный\r\nтелефон\";E-mail;Заметка\r\n"
                     u"Анна;\"8 900 000-00-01\r\n+7 900 000-00-02\n12-34\";\"A@x.ru\rb@x.ru\";\"первая\r\nвторая\nтретья\"\r\n"
                     u"Борис;9000000003;c@x.ru;\"\"\"VIP\"\"\"\r\n";
  for (const auto& bytes : {ToCp1251(table), ToUtf8(table), "\xFF\xFE" + ToUtf16(table)}) {
    const Converted c = ConvertFile(bytes);
    EXPECT_EQ(c.rows, (StringList{u"\"Имя\",\"phone\",\"email\",\"Заметка\"",
                                  u"\"Анна\",\"79000000001\",\"a@x.ru\",\"первая вторая третья\"",
                                  u"\"Анна\",\"79000000001\",\"b@x.ru\",\"первая вторая третья\"",
                                  u"\"Анна\",\"79000000002\",\"a@x.ru\",\"первая вторая третья\"",
                                  u"\"Анна\",\"79000000002\",\"b@x.ru\",\"первая вторая третья\"",
                                  u"\"Борис\",\"79000000003\",\"c@x.ru\",\"\"\"VIP\"\"\""}));
    EXPECT_EQ(StringList(c.log.begin(), c.log.begin() + 7),
              (StringList{u"Найдена колонка phone: позиция 1", u"Найдена колонка email: позиция 2",
                          u"Телефоны взяты из колонок: \"Мобильный телефон\" (позиция 1)",
                          u"Email взяты из колонок: \"E-mail\" (позиция 2)",
                          u"Строка 1: невалидный телефон \"12-34\" - удален",
                          u"Строка 1: обработано - телефонов: 2, email: 2, создано строк: 4",
                          u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1"}));
  }
}

TEST(ConvertTableFile, NumbersTheRowsOfTheTableAfterASepLine) {
  const Converted c = ConvertFile(ToUtf8(u"sep=,\nphone,email\n\"12\n34\",x\n5,y@z.ru"));
  EXPECT_EQ(c.log, (StringList{u"Найдена колонка phone: позиция 0", u"Найдена колонка email: позиция 1",
                               u"Строка 1: невалидный телефон \"34\" - удален",
                               u"Строка 1: невалидный телефон \"12\" - удален",
                               u"Строка 1: невалидный email \"x\" - удален",
                               u"Строка 1: пропущена (нет валидных телефонов или email)",
                               u"Строка 2: невалидный телефон \"5\" - удален",
                               u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1",
                               u"--- ИТОГИ ОБРАБОТКИ ---", u"Всего строк в новой таблице: 1", u"Пропущено строк: 1",
                               u"Всего телефонов: 1", u"Всего email: 1", u"Уникальных телефонов: 0, уникальных email: 1",
                               u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100"}));
}

// An empty file, a NUL, a header alone: as the clipboard's text would be.
TEST(ConvertTableFile, ReadsWhatIsLeftAsTheClipboardsTextWouldBe) {
  EXPECT_EQ(ConvertFile("").log, StringList{u"ОШИБКА: Входные данные пусты"});
  EXPECT_EQ(ConvertFile("\0phone;email"sv).log, StringList{u"ОШИБКА: Входные данные пусты"});
  EXPECT_EQ(ConvertFile(kUtf8Mark + "sep=;").log, StringList{u"ОШИБКА: Входные данные пусты"});
  const Converted header = ConvertFile("phone;email");
  EXPECT_TRUE(header.summary.columnsFound);
  EXPECT_EQ(header.rows, StringList{u"\"phone\",\"email\""});
  const Converted cut = ConvertFile("phone;email\n9000000001;a@b.ru\0\n9000000002;c@d.ru"sv);
  EXPECT_EQ(cut.summary.resultRows, 1);
}

TEST(ConvertTableFile, TellsItsProgressInTheTablesUnits) {
  Text table = u"sep=;\r\nphone;email\r\n";
  for (int i = 0; i < 2000; ++i) table += u"\"9000000001\n9000000002\";a@b.ru\r\n";
  for (const auto& [bytes, total] : {std::pair{ToUtf8(table), ToUtf8(table).size() - 7},
                                     std::pair{"\xFF\xFE" + ToUtf16(table), table.size() - 7}}) {
    std::vector<std::uint64_t> done;
    ConvertFile(bytes, {.progress = [&](std::uint64_t units, std::uint64_t all) {
                          EXPECT_EQ(all, total);
                          done.push_back(units);
                        },
                        .stretchUnits = 4000});
    ASSERT_GT(done.size(), 5u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), total);
  }
}

TEST(FileLogLine, NamesThePathTheEncodingAndTheDelimiter) {
  const struct {
    Encoding encoding;
    char16_t delimiter;
    TextView line;
  } cases[] = {
      {Encoding::Utf8, kTab, u"Файл: C:\\Выгрузки\\клиенты 2024.txt (кодировка UTF-8, разделитель: табуляция)"},
      {Encoding::Cp1251, u';', u"Файл: C:\\Выгрузки\\клиенты 2024.txt (кодировка Windows-1251, разделитель: точка с запятой)"},
      {Encoding::Utf16Le, u',', u"Файл: C:\\Выгрузки\\клиенты 2024.txt (кодировка UTF-16, разделитель: запятая)"},
      {Encoding::Utf16Be, kTab, u"Файл: C:\\Выгрузки\\клиенты 2024.txt (кодировка UTF-16, разделитель: табуляция)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileLogLine(u"C:\\Выгрузки\\клиенты 2024.txt", {.encoding = c.encoding, .delimiter = c.delimiter}), c.line);
  }
}

TEST(SpreadsheetFileMessage, TellsWhatToDoInsteadWithOrWithoutAClipboardButton) {
  EXPECT_EQ(SpreadsheetFileMessage(u"клиенты.xlsx", u"Обработать таблицу из буфера обмена"),
            u"Файл \"клиенты.xlsx\" - таблица Excel или OpenDocument: откройте её, выделите таблицу и скопируйте "
            u"(Ctrl+C), затем нажмите \"Обработать таблицу из буфера обмена\", или сохраните её как CSV");
  EXPECT_EQ(SpreadsheetFileMessage(u"клиенты.xlsx"),
            u"Файл \"клиенты.xlsx\" - таблица Excel или OpenDocument: сохраните её как CSV");
}

}  // namespace
}  // namespace ap
