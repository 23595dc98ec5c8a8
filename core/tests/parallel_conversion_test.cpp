#include "core/parallel_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

#include "core/input_decoding.h"
#include "core/result_file.h"
#include "core/sheet.h"
#include "core/table_file.h"
#include "core/text_format.h"
#include "core/text_split.h"
#include "core/utf8.h"
#include "support/encodings.h"
#include "support/list_conversion.h"

namespace ap {
namespace {

using namespace std::string_view_literals;

using testing::StringSink;
using NoSpaceLeft = StringSink::NoSpaceLeft;
using testing::LinesOfLog;
using testing::RowsOfFile;
using testing::ToCp1251;
using testing::ToUtf16;

// Rows of every kind the log tells apart, with every line break, so that each
// stretch boundary falls somewhere different.
Text MixedTable(int rows, TextView header = u"Имя\tphone\tКомментарий\temail\r\n") {
  const TextView breaks[] = {u"\r\n", u"\n", u"\r"};
  const TextView phones[] = {u"+7 (900) 000-00-01", u"8 900 000 00 02; 12-34", u"", u"9000000003,9000000004,9000000005"};
  const TextView emails[] = {u" Офис@Example.RU ", u"a@b.ru; нет", u"", u"\"x\"\"y\"@q.ru,z@z.ru"};
  std::mt19937 random(7);
  Text text(header);
  for (int i = 0; i < rows; ++i) {
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    if (pick(10) == 0) {
      text += u"короткая строка";  // too few cells
    } else {
      text += u"\"Клиент \"\"" + Text(1, static_cast<char16_t>(u'А' + pick(32))) + u"\"\"\"\t";
      text += phones[pick(4)];
      text += u"\tзаметка\t";
      text += emails[pick(4)];
    }
    text += breaks[pick(3)];
  }
  return text;
}

struct Expected {
  std::string rows, log;
};

// One converter going through the table record by record on this thread.
Expected OneConverter(TextView text) {
  const testing::OnePass pass = testing::ConvertInOnePass(text);
  return {pass.rows, pass.log};
}

TEST(ConvertTable, AnyStretchSizeAndThreadCountGiveTheBytesOfOneConverter) {
  // Nothing after a NUL counts. Tiny stretches mean a thread each: a shorter table for them.
  const Text small = MixedTable(300) + Text(u"\r\n\0после NUL\t9000000009\t\ta@b.ru"sv);
  const Text large = MixedTable(1500) + Text(u"\r\n\0после NUL\t9000000009\t\ta@b.ru"sv);
  const struct {
    const Text& table;
    std::size_t stretch;
  } cases[] = {{small, 1}, {small, 7}, {large, 1000}, {large, std::size_t{1} << 20}};

  for (const auto& c : cases) {
    const Expected expected = OneConverter(c.table);
    ASSERT_GT(expected.rows.size(), 10000u);
    for (const unsigned threads : {1u, 2u, 4u}) {
      StringSink rows, log;
      const ConversionSummary summary = ConvertTable(c.table, rows, log, {.stretchUnits = c.stretch, .threads = threads});
      EXPECT_TRUE(summary.columnsFound);
      EXPECT_EQ(rows.text, expected.rows) << "stretch " << c.stretch << ", threads " << threads;
      EXPECT_EQ(log.text, expected.log) << "stretch " << c.stretch << ", threads " << threads;
    }
  }
}

// A stand-in for SHA-256 that shows what it was given: the value's first 32
// bytes, zeros after them.
class ShowingHash final : public Sha256 {
 public:
  Sha256Digest Hash(std::string_view bytes) const override {
    Sha256Digest digest{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), digest.size()), digest.begin());
    return digest;
  }
};

std::string Shown(std::string_view value) {
  Sha256Digest digest{};
  std::copy_n(value.begin(), std::min(value.size(), digest.size()), digest.begin());
  std::string hex(64, '\0');
  AppendHex(digest, hex.data());
  return hex;
}

// Columns named by the lists, several of a kind, one kind alone, with and
// without hashing: every later stretch knows the header's columns, in the
// table's text and in its UTF-8 alike.
TEST(ConvertTable, ListedColumnsGiveTheBytesOfOneConverterAtAnyStretchSizeAndThreadCount) {
  const std::u16string_view headers[] = {
      u"Имя\tТелефон\tМобильный\tE-mail\r\n",  // the note's cells are phones too: "заметка" is rejected
      u"Имя\tphone\tТелефон\temail\r\n",        // an alias beside the exact name, copied
      u"Имя\tТелефон\tКомментарий\tПримечание\r\n",  // phones alone
      u"Имя\tКомментарий\tПримечание\tЭл. почта\r\n",  // addresses alone
  };
  const ShowingHash hash;
  for (const std::u16string_view header : headers) {
    const Text table = MixedTable(400, header);
    for (const Sha256* hashing : {static_cast<const Sha256*>(nullptr), static_cast<const Sha256*>(&hash)}) {
      const testing::OnePass onePass = testing::ConvertInOnePass(table, {.hash = hashing});
      for (const std::size_t stretch : {std::size_t{7}, std::size_t{1000}}) {
        for (const unsigned threads : {1u, 3u}) {
          StringSink rows, log, utf8Rows, utf8Log;
          const ConversionSettings settings{.hash = hashing, .stretchUnits = stretch, .threads = threads};
          ConvertTable(table, rows, log, settings);
          EXPECT_TRUE(rows.text == onePass.rows) << ToUtf8(header) << " stretch " << stretch << " threads " << threads;
          EXPECT_TRUE(log.text == onePass.log) << ToUtf8(header) << " stretch " << stretch << " threads " << threads;
          // The same table's UTF-8, read in its own bytes.
          testing::ConvertUtf8(ToUtf8(table), utf8Rows, utf8Log, settings);
          EXPECT_TRUE(utf8Rows.text == onePass.rows) << ToUtf8(header) << " UTF-8, stretch " << stretch;
          EXPECT_TRUE(utf8Log.text == onePass.log) << ToUtf8(header) << " UTF-8, stretch " << stretch;
        }
      }
    }
  }
}

// Rows whose phones times addresses make thousands of result rows each.
Text WithLargeProducts(Text table) {
  Text row = u"крупный\t";
  for (int i = 0; i < 60; ++i) {
    if (i > 0) row += u';';
    row += u"90000001";
    AppendDecimal(row, 10 + i);
  }
  row += u"\t\t";
  for (int i = 0; i < 50; ++i) {
    if (i > 0) row += u',';
    row += u'u';
    AppendDecimal(row, i);
    row += u"@x.ru";
  }
  row += u'\n';
  table += row;
  table += MixedTable(50);
  table += u'\n';
  table += row;
  table += row;
  return table;
}

TEST(ConvertTable, StretchesTooLargeToHoldWriteInTurnAndGiveTheSameBytes) {
  const Text table = WithLargeProducts(MixedTable(300));
  const Expected expected = OneConverter(table);
  ASSERT_GT(expected.rows.size(), 9000u * 30);
  for (const unsigned threads : {1u, 2u, 4u}) {
    StringSink rows, log;
    ConvertTable(table, rows, log, {.stretchUnits = 200, .threads = threads, .heldBytes = 4096});
    EXPECT_EQ(rows.text, expected.rows) << "threads " << threads;
    EXPECT_EQ(log.text, expected.log) << "threads " << threads;
  }
}

// Rows written out of turn fail too: the file ends there, nothing waits
// for a turn that never comes, and the log goes on to its end.
TEST(ConvertTable, AFailingWriteOutOfTurnEndsTheFileWithoutWaitingForever) {
  const Text table = WithLargeProducts(WithLargeProducts(MixedTable(300)));
  const Expected expected = OneConverter(table);
  for (const std::size_t limit : {std::size_t{10}, std::size_t{100000}, std::size_t{400000}}) {
    StringSink rows, log;
    rows.limit = limit;
    EXPECT_THROW(ConvertTable(table, rows, log, {.stretchUnits = 100, .threads = 4, .heldBytes = 4096}), NoSpaceLeft);
    EXPECT_EQ(rows.text, expected.rows.substr(0, rows.text.size()));
    EXPECT_TRUE(log.text == expected.log) << "limit " << limit;
  }
}

TEST(ConvertTable, TablesWithoutDataRowsOrColumns) {
  const std::pair<TextView, bool> cases[] = {{u""sv, false},
                                             {u"phone\temail"sv, true},
                                             {u"phone\temail\r\n"sv, true},
                                             {u"телефоны клиентов\tадрес\r\n9000000001\ta@b.ru\r\n"sv, false}};
  for (const auto& [table, found] : cases) {
    StringSink rows, log;
    const ConversionSummary summary = ConvertTable(table, rows, log, {.stretchUnits = 1, .threads = 2});
    const Expected expected = OneConverter(table);
    EXPECT_EQ(rows.text, expected.rows);
    EXPECT_EQ(log.text, expected.log);
    EXPECT_EQ(summary.columnsFound, found);
  }
}

// A full disk ends the file, not the log: the log tells every row and the
// totals, and the failure comes afterwards.
TEST(ConvertTable, TheLogGoesOnToItsEndWhenTheRowsCannotBeWritten) {
  const Text table = WithLargeProducts(MixedTable(600));
  const Expected expected = OneConverter(table);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{5000}, expected.rows.size() - 1}) {
    for (const unsigned threads : {1u, 3u}) {
      StringSink rows, log;
      rows.limit = limit;
      EXPECT_THROW(ConvertTable(table, rows, log, {.stretchUnits = 150, .threads = threads, .heldBytes = 4096}),
                   NoSpaceLeft);
      EXPECT_EQ(log.text, expected.log) << "limit " << limit << ", threads " << threads;
      EXPECT_EQ(rows.text, expected.rows.substr(0, rows.text.size()));  // written in order up to the failure
    }
  }
}

// A log that cannot be written (memory running out in the window, standard
// error gone) ends the run at once, with no stretch left waiting.
TEST(ConvertTable, AFailingLogStopsTheRun) {
  const Text table = WithLargeProducts(MixedTable(600));
  const Expected expected = OneConverter(table);
  for (const std::size_t limit : {std::size_t{0}, std::size_t{3000}, std::size_t{60000}}) {
    StringSink rows, log;
    log.limit = limit;
    EXPECT_THROW(ConvertTable(table, rows, log, {.stretchUnits = 150, .threads = 3, .heldBytes = 4096}), NoSpaceLeft);
    // No further than a few stretches past the failure, which came early.
    EXPECT_LT(rows.text.size(), expected.rows.size() / 2) << "limit " << limit;
    EXPECT_EQ(rows.text, expected.rows.substr(0, rows.text.size()));
  }
}

TEST(ConvertTable, TellsItsProgressAsTheStretchesAreWritten) {
  const Text table = MixedTable(3000);
  for (const unsigned threads : {1u, 3u}) {
    std::vector<std::uint64_t> done;
    StringSink rows, log;
    ConvertTable(table, rows, log,
                 {.progress = [&](std::uint64_t units, std::uint64_t total) {
                    EXPECT_EQ(total, table.size());
                    done.push_back(units);
                  },
                  .stretchUnits = 5000, .threads = threads});
    ASSERT_GT(done.size(), 10u);
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), table.size());
  }
}

// A stop ends the run soon, wherever it comes: before it starts, between
// stretches, and inside one row that makes millions of rows. What was
// written is the start of the undisturbed run's output.
TEST(ConvertTable, AStopEndsTheRunWithWhatWasWrittenSoFar) {
  const Text table = WithLargeProducts(WithLargeProducts(MixedTable(2000)));
  const Expected expected = OneConverter(table);
  for (const unsigned threads : {1u, 3u}) {
    for (const std::size_t stopAfter : {std::size_t{0}, std::size_t{50000}, expected.rows.size() / 2}) {
      std::atomic<bool> stop = stopAfter == 0;
      struct StoppingSink final : ByteSink {
        std::string text;
        std::size_t limit;
        std::atomic<bool>& stop;
        StoppingSink(std::size_t l, std::atomic<bool>& s) : limit(l), stop(s) {}
        void Write(std::string_view bytes) override {
          text += bytes;
          if (text.size() >= limit) stop = true;
        }
      } rows(stopAfter, stop);
      StringSink log;
      EXPECT_THROW(ConvertTable(table, rows, log, {.stop = &stop, .stretchUnits = 2000, .threads = threads, .heldBytes = 8192}),
                   ConversionStopped);
      EXPECT_LT(rows.text.size(), expected.rows.size());
      EXPECT_EQ(rows.text, expected.rows.substr(0, rows.text.size()));
      EXPECT_EQ(log.text, expected.log.substr(0, log.text.size()));
    }
  }
}

// The table as a ";" or "," file: its cells quoted where they must be, the
// values of its phone and e-mail cells one a line, with every kind of line
// break, which makes the same values.
Text AsCsv(TextView table, char16_t delimiter) {
  const TextView breaks[] = {u"\r\n", u"\n", u"\r"};
  std::size_t next = 0;
  const auto lineBreak = [&] { return breaks[next++ % 3]; };
  Text csv;
  std::vector<bool> sources;
  for (const Text& line : SplitLines(table)) {
    const StringList cells = SplitFields(line, kTab);
    const bool header = sources.empty();
    for (const Text& cell : cells) {
      if (header) sources.push_back(cell == u"phone" || cell == u"email");
    }
    for (std::size_t k = 0; k < cells.size(); ++k) {
      if (k > 0) csv += delimiter;
      Text cell;
      for (const char16_t c : cells[k]) {
        if (!header && k < sources.size() && sources[k] && (c == u',' || c == u';')) {
          cell += lineBreak();
        } else {
          cell += c;
        }
      }
      testing::AppendCsvCell(csv, cell, delimiter);
    }
    csv += lineBreak();
  }
  return csv;
}

// An input in a byte encoding is cut into stretches before it is decoded,
// and a ";" or "," file only between records: every stretch size and thread
// count gives the bytes of the tab-separated text converted in one pass.
TEST(ConvertTable, FilesGiveTheBytesOfTheirTableAtAnyStretchSizeAndThreadCount) {
  const Text table = WithLargeProducts(MixedTable(400));
  const Expected expected = OneConverter(table);
  const Text semicolons = AsCsv(table, u';'), commas = AsCsv(table, u',');
  ASSERT_NE(semicolons.find(u"\"9000000003\r\n9000000004\n9000000005\""), Text::npos);
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {{"UTF-8, tabs", ToUtf8(table)},
               {"cp1251, tabs", ToCp1251(table)},
               {"cp1251, semicolons", ToCp1251(semicolons)},
               {"UTF-8, commas", ToUtf8(commas)},
               {"UTF-16, semicolons", "\xFF\xFE" + ToUtf16(semicolons)}};
  for (const auto& file : files) {
    const TableFormat format = DetectTableFormat(file.bytes);
    // Stretches of 7 units are one row each.
    for (const std::size_t stretch : {std::size_t{7}, std::size_t{1000}, std::size_t{1} << 20}) {
      for (const unsigned threads : {1u, 2u, 4u}) {
        StringSink rows, log;
        ConvertTableFile(file.bytes, format, rows, log, {.stretchUnits = stretch, .threads = threads, .heldBytes = 8192});
        EXPECT_TRUE(rows.text == expected.rows) << file.what << ", stretch " << stretch << ", threads " << threads;
        EXPECT_TRUE(log.text == expected.log) << file.what << ", stretch " << stretch << ", threads " << threads;
      }
    }
  }
}

// Tab text as spreadsheets save it: a title block above the header (or no
// header at all), quoted cells over several lines, stray quotes, a note
// whose quote is left open past a hundred lines. Stretches smaller than the
// title block, and every cut, give the bytes of one pass, from the text and
// from its bytes alike.
Text ExportTable(int rows, TextView head) {
  std::mt19937 random(11);
  const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  Text text(head);
  for (int i = 0; i < rows; ++i) {
    switch (pick(12)) {
      case 0:
        text += u"Анна\t\"8 900 000-00-01\r\n+7 900 000-00-02\"\t\"a@x.ru\nB@x.ru\"\tпервая";
        break;
      case 1:
        text += u"Борис\t9000000003\tb@x.ru\t\"строка 1\nстрока 2\rстрока 3\"";
        break;
      case 2:
        text += u"\"Север ООО\t9000000004\tc@x.ru\tx\nЮг\"\t9000000005\td@x.ru\t";  // stray: spans a tab
        break;
      case 3:
        text += u"\"Север\" ООО\t12-34\tнет\t\"\"";
        break;
      case 4:
        text += u"Глеб\t9000000006";  // cut short
        break;
      default:
        text += u"Клиент\t+7 (900) 000-00-07\tk@x.ru\tзаметка";
    }
    text += pick(2) == 0 ? u"\r\n" : u"\n";
  }
  // A note left open: no tab and no quote in the hundred lines after it.
  text += u"Дарья\t9000000008\te@x.ru\t\"длинная заметка";
  for (int k = 0; k < 105; ++k) AppendAll(text, u"\r\n+7 900 000 01 ", 10 + k % 90);
  text += u"\r\nЕгор\t9000000009\tf@x.ru\tконец\r\n";
  return text;
}

TEST(ConvertTable, TitleLinesListsAndQuotedCellsGiveTheBytesOfOnePassAtAnyCut) {
  const Text withTitles = ExportTable(300, u"Выгрузка контактов от 01.12.2026\t\t\t\r\n\"Отдел продаж\"\r\n\r\n"
                                           u"Имя\tТелефон\tE-mail\tКомментарий\r\n");
  const Text list = ExportTable(300, u"");
  for (const Text* table : {&withTitles, &list}) {
    const testing::OnePass onePass = testing::ConvertInOnePass(*table);
    ASSERT_NE(onePass.log.find("не закрыта в пределах 100 строк"), std::string::npos);
    ASSERT_GT(onePass.rows.size(), 10000u);
    const std::string bytes = ToUtf8(*table);
    for (const std::size_t stretch : {std::size_t{1}, std::size_t{5}, std::size_t{37}, std::size_t{1000}}) {
      for (const unsigned threads : {1u, 3u}) {
        StringSink rows, log, fileRows, fileLog;
        ConvertTable(*table, rows, log, {.stretchUnits = stretch, .threads = threads});
        EXPECT_TRUE(rows.text == onePass.rows) << "stretch " << stretch << ", threads " << threads;
        EXPECT_TRUE(log.text == onePass.log) << "stretch " << stretch << ", threads " << threads;
        const TableFormat format = DetectTableFormat(bytes);
        ASSERT_EQ(format.delimiter, kTab);
        ConvertTableFile(bytes, format, fileRows, fileLog, {.stretchUnits = stretch, .threads = threads});
        EXPECT_TRUE(fileRows.text == onePass.rows) << "file, stretch " << stretch << ", threads " << threads;
        EXPECT_TRUE(fileLog.text == onePass.log) << "file, stretch " << stretch << ", threads " << threads;
      }
    }
  }
}

// A table given as rows of cut cells, as a workbook's sheet gives them.
class CellRows {
 public:
  explicit CellRows(std::vector<StringList> rows, std::vector<std::uint64_t> numbers = {})
      : rows_(std::move(rows)), numbers_(std::move(numbers)) {}
  std::vector<std::vector<Text>> notes;  // by row, when given
  bool Next(CellRow& row) {
    if (at_ == rows_.size()) return false;
    row.number = numbers_.empty() ? at_ + 1 : numbers_[at_];
    row.cells.assign(rows_[at_].begin(), rows_[at_].end());
    row.notes = at_ < notes.size() ? notes[at_] : std::vector<Text>{};
    row.position = ++at_;
    return true;
  }

 private:
  std::vector<StringList> rows_;
  std::vector<std::uint64_t> numbers_;
  std::size_t at_ = 0;
};

// A sheet's rows give the bytes of the same table as text, at any stretch
// size and thread count, title lines and lists included.
TEST(ConvertCellRows, GiveTheBytesOfTheSameTableAsText) {
  for (const Text& table : {MixedTable(400, u"Выгрузка клиентов\t\t\r\nИмя\tТелефон\tКомментарий\tE-mail\r\n"),
                            MixedTable(300, u"")}) {
    const Expected expected = OneConverter(table);
    const std::vector<StringList> records = testing::ReadRecords(table, kTab);
    for (const std::size_t stretch : {std::size_t{1}, std::size_t{50}, std::size_t{1} << 20}) {
      for (const unsigned threads : {1u, 3u}) {
        CellRows sheet(records);
        StringSink rows, log;
        std::vector<std::uint64_t> progress;
        ConvertCellRows([&sheet](CellRow& row) { return sheet.Next(row); }, records.size(), rows, log,
                        {.progress = [&](std::uint64_t done, std::uint64_t) { progress.push_back(done); },
                         .stretchUnits = stretch, .threads = threads});
        EXPECT_TRUE(rows.text == expected.rows) << "stretch " << stretch << ", threads " << threads;
        EXPECT_TRUE(log.text == expected.log) << "stretch " << stretch << ", threads " << threads;
        ASSERT_FALSE(progress.empty());
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_EQ(progress.back(), records.size());
      }
    }
  }
}

// Rows whose only cells are the first and the last of the sheet, every
// cell between empty: the same bytes as the table as text, in stretches
// held to about their size in cells, however little text the cells hold.
TEST(ConvertCellRows, RowsOfEmptyCellsBetweenTwoValuesAreCutIntoStretchesByTheirCells) {
  const Text gap(kMaxSheetColumns - 2, kTab);
  Text table = u"phone\t" + gap + u"email\r\n";
  for (int k = 0; k < 100; ++k) {
    table += u"7900000" + Text(std::u16string_view(u"0123456789").substr(k % 10, 1)) + u"0" +
             Text(std::u16string_view(u"0123456789").substr(k / 10, 1)) + u"0\t" + gap + u"a@mail.ru\r\n";
  }
  const Expected expected = OneConverter(table);
  const std::vector<StringList> records = testing::ReadRecords(table, kTab);
  std::size_t units = 0;  // text and cells, a cell as at least one unit
  for (const StringList& record : records) {
    units += record.size();
    for (const Text& cell : record) units += cell.size();
  }
  for (const std::size_t stretch : {std::size_t{50'000}, std::size_t{1} << 20}) {
    for (const unsigned threads : {1u, 3u}) {
      CellRows sheet(records);
      StringSink rows, log;
      std::size_t stretches = 0;  // each told once, as it is written
      ConvertCellRows([&sheet](CellRow& row) { return sheet.Next(row); }, records.size(), rows, log,
                      {.progress = [&](std::uint64_t, std::uint64_t) { ++stretches; }, .stretchUnits = stretch, .threads = threads});
      EXPECT_TRUE(rows.text == expected.rows) << "stretch " << stretch << ", threads " << threads;
      EXPECT_TRUE(log.text == expected.log) << "stretch " << stretch << ", threads " << threads;
      // A stretch ends with the row that takes it to its size: at most one row more.
      EXPECT_GE(stretches, units / (stretch + units / records.size() + 1)) << "stretch " << stretch << ", threads " << threads;
    }
  }
}

// Rows numbered with gaps, a row of blank cells, notes before a row's own
// lines and a row of notes alone.
TEST(ConvertCellRows, NumberRowsAsTheSheetDoesAndKeepTheNotesInPlace) {
  CellRows sheet({{u"Отчёт"}, {u"Имя", u"Телефон"}, {u"Анна", u"89001112233"}, {u"", u" "}, {}, {u"Пётр", u"12-34"}},
                 {1, 3, 4, 6, 8, 9});
  sheet.notes = {{}, {}, {u"Карточка 1: факс и пейджер не использованы: 1"}, {}, {u"заметка без ячеек"}, {}};
  StringSink rows, log;
  ConvertCellRows([&sheet](CellRow& row) { return sheet.Next(row); }, 6, rows, log);
  EXPECT_EQ(RowsOfFile(rows.text), (StringList{u"\"Имя\",\"phone\"", u"\"Анна\",\"79001112233\""}));
  const StringList lines = LinesOfLog(log.text);
  EXPECT_EQ(StringList(lines.begin(), lines.begin() + 10),
            (StringList{u"Строки над заголовком пропущены: 1", u"Найдена колонка phone: позиция 1",
                        u"Найдена колонка email: позиция -1", u"Телефоны взяты из колонок: \"Телефон\" (позиция 1)",
                        u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны",
                        u"Карточка 1: факс и пейджер не использованы: 1",
                        u"Строка 1: обработано - телефонов: 1, email: 0, создано строк: 1", u"заметка без ячеек",
                        u"Строка 6: невалидный телефон \"12-34\" - удален",
                        u"Строка 6: пропущена (нет валидных телефонов или email)"}));
}

// Rows and log lines written to their two outputs, in the order of writing.
class WriteOrder {
 public:
  struct Output final : ByteSink {
    Output(WriteOrder& into, bool isRows) : order(into), rows(isRows) {}
    void Write(std::string_view bytes) override { order.writes.emplace_back(rows, std::string(bytes)); }
    WriteOrder& order;
    bool rows;
  };
  Output rows{*this, true}, log{*this, false};
  std::vector<std::pair<bool, std::string>> writes;  // (rows?, bytes)
};

// Every log line comes after the rows it tells of: when "Строка N: обработано
// ..." is written, the rows of line N are all in the file, and the totals
// follow every row.
TEST(ConvertTable, LogLinesFollowTheRowsTheyTellOf) {
  // The first cell of every row is its line number.
  Text table = u"id\tphone\temail\r\n";
  for (int line = 1; line <= 400; ++line) {
    AppendDecimal(table, line);
    table += line % 7 == 0 ? u"\t12-34\tнет\r\n" : u"\t9000000001; 9000000002, 12-34\ta@b.ru, c@d.ru, e@f.ru\r\n";
  }
  for (const unsigned threads : {1u, 3u}) {
    for (const std::size_t held : {std::size_t{300}, std::size_t{1} << 20}) {
      WriteOrder order;
      ConvertTable(table, order.rows, order.log, {.stretchUnits = 200, .threads = threads, .heldBytes = held});
      std::map<std::int64_t, std::int64_t> rowsOfLine;  // rows written so far, by source line
      std::int64_t rowsWritten = 0;
      bool totalsSeen = false, markSeen = false;
      for (const auto& [isRows, bytes] : order.writes) {
        if (isRows) {
          // The byte order mark comes with the first rows only.
          for (const Text& row : RowsOfFile((std::exchange(markSeen, true) ? std::string(kUtf8Bom) : "") + bytes)) {
            if (row.starts_with(u"\"id\"")) continue;
            ++rowsOfLine[std::stoll(ToUtf8(row.substr(1)))];
            ++rowsWritten;
          }
          EXPECT_FALSE(totalsSeen) << "rows after the totals";
          continue;
        }
        for (const Text& line : LinesOfLog(bytes)) {
          const std::size_t made = line.find(u", создано строк: ");
          if (line.starts_with(u"Строка ") && made != Text::npos) {
            const std::int64_t source = std::stoll(ToUtf8(line.substr(7)));
            EXPECT_EQ(rowsOfLine[source], std::stoll(ToUtf8(line.substr(made + 17)))) << ToUtf8(line);
          }
          if (line.starts_with(u"Всего строк в новой таблице: ")) {
            totalsSeen = true;
            EXPECT_EQ(Concat(u"Всего строк в новой таблице: ", rowsWritten), line);
          }
        }
      }
      EXPECT_TRUE(totalsSeen) << "threads " << threads << ", held " << held;
    }
  }
}

const std::string kHashedLine =
    ToUtf8(u"Телефоны и email захешированы (SHA-256): при загрузке включите опцию «Хешированные данные» и выберите SHA-256");
std::string LeftOutLine(int columns) {
  return ToUtf8(Concat(u"Остальные колонки в файл не записаны (", columns,
                       u"): в файле с хешами нет данных в открытом виде\n"));
}
const std::string kTooLargeLine = ToUtf8(u"ВНИМАНИЕ: Файл больше 1 ГБ - Яндекс Аудитории принимает файлы не больше 1 ГБ");

TEST(ConvertTable, HashesEveryPhoneAndEmailThatIsNotEmptyAndNothingElse) {
  const Text table = u"Email\t\"Имя\"\tPhone\r\n"
                     u"Anna@Example.RU, b@x.ru\tАнна \"А\"\t8 900 000-00-01\r\n"
                     u"\tБорис\t9000000002\r\n"
                     u"Ёж@x.ru\t\t12-34\r\n";
  const ShowingHash hash;
  for (const unsigned threads : {1u, 2u}) {
    StringSink rows, log;
    ConvertTable(table, rows, log, {.hash = &hash, .stretchUnits = 20, .threads = threads});
    // The two columns alone, in their order in the table, under the names the service reads.
    EXPECT_EQ(rows.text, "\xEF\xBB\xBF\"email\",\"phone\"\r\n"
                         "\"" + Shown("anna@example.ru") + "\",\"" + Shown("79000000001") + "\"\r\n" +
                         "\"" + Shown("b@x.ru") + "\",\"" + Shown("79000000001") + "\"\r\n" +
                         "\"\",\"" + Shown("79000000002") + "\"\r\n" +
                         "\"" + Shown(ToUtf8(u"ёж@x.ru")) + "\",\"\"\r\n");
    // The log as without hashing, and two lines more at its end.
    StringSink plainRows, plainLog;
    ConvertTable(table, plainRows, plainLog, {.threads = threads});
    EXPECT_EQ(log.text, plainLog.text + kHashedLine + "\n" + LeftOutLine(1));
  }
  // Nothing is hashed where no rows are converted.
  StringSink rows, log;
  ConvertTable(TextView(u"телефоны клиентов\tадрес\r\n9000000001\ta@b.ru\r\n"), rows, log, {.hash = &hash});
  EXPECT_EQ(log.text.find(kHashedLine), std::string::npos);
}

// A hashed file carries nothing in the clear: the value columns alone,
// merged sources and a missing kind included, whatever the headers were.
TEST(ConvertTable, AHashedFileHoldsOnlyTheValueColumns) {
  const ShowingHash hash;
  const struct {
    TextView table;
    std::string rows;
    int leftOut;
  } cases[] = {
      {u"id\tТелефон\tМобильный\tE-mail\r\n1\t9000000001\t9000000002\ta@b.ru\r\n",
       "\"phone\",\"email\"\r\n\"" + Shown("79000000001") + "\",\"" + Shown("a@b.ru") + "\"\r\n\"" +
           Shown("79000000002") + "\",\"" + Shown("a@b.ru") + "\"\r\n",
       2},
      {u"ФИО\tТелефон\r\nАнна\t9000000001\r\n", "\"phone\"\r\n\"" + Shown("79000000001") + "\"\r\n", 1},
      {u"Email\r\nA@B.RU\r\n", "\"email\"\r\n\"" + Shown("a@b.ru") + "\"\r\n", 0},
  };
  for (const auto& c : cases) {
    StringSink rows, log;
    ConvertTable(c.table, rows, log, {.hash = &hash});
    EXPECT_EQ(rows.text, std::string(kUtf8Bom) + c.rows);
    EXPECT_TRUE(log.text.ends_with(kHashedLine + "\n" + (c.leftOut > 0 ? LeftOutLine(c.leftOut) : "")))
        << log.text;
  }
}

TEST(ConvertTable, WarnsWhenTheFileIsLargerThanTheServiceTakes) {
  const Text table = MixedTable(100);
  StringSink plainRows, plainLog;
  ConvertTable(table, plainRows, plainLog);
  const std::uint64_t size = plainRows.text.size();
  const ShowingHash hash;
  const struct {
    std::uint64_t limit;
    const Sha256* hash;
    std::string tail;
  } cases[] = {
      {size, nullptr, ""},
      {size - 1, nullptr, kTooLargeLine + "\n"},
      {4 * size, &hash, kHashedLine + "\n" + LeftOutLine(2)},
      {size, &hash, kHashedLine + "\n" + LeftOutLine(2) + kTooLargeLine + "\n"},  // the hashed file is the larger one
  };
  for (const auto& c : cases) {
    StringSink rows, log;
    ConvertTable(table, rows, log, {.hash = c.hash, .serviceFileLimit = c.limit, .stretchUnits = 300, .threads = 2});
    EXPECT_EQ(log.text, plainLog.text + c.tail) << c.limit;
  }
}

}  // namespace
}  // namespace ap
