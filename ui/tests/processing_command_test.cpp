#include <cstdlib>
#include <new>

#include "core/parallel_conversion.h"
#include "core/scope_exit.h"
#include "core/tests/support/list_conversion.h"
#include "core/text_format.h"
#include "ui/app_error.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

const std::string kBom = "\xEF\xBB\xBF";
const Text kTable = u"id\tPhone\tEMAIL\r\n1\t8 (900) 000-00-01; 12-34\tIvan@Example.RU\r\n2\t\t\r\n";
const std::string kTableFile = kBom + Utf8(u"\"id\",\"Phone\",\"EMAIL\"\r\n\"1\",\"79000000001\",\"ivan@example.ru\"\r\n");
const StringList kTableLog = {
    u"Найдена колонка phone: позиция 1",
    u"Найдена колонка email: позиция 2",
    u"Строка 1: невалидный телефон \" 12-34\" - удален",
    u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1",
    u"Строка 2: пропущена (нет валидных телефонов или email)",
    u"--- ИТОГИ ОБРАБОТКИ ---",
    u"Всего строк в новой таблице: 1",
    u"Пропущено строк: 1",
    u"Всего телефонов: 1",
    u"Всего email: 1",
    u"Уникальных телефонов: 1, уникальных email: 1",
    u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100",
};

StringList WithSaveLines(StringList log, const Text& path) {
  log.push_back(u"Таблица сохранена в файл " + path);
  log.push_back(u"Открываем файл");
  return log;
}

TEST_F(WindowTest, Button1ConvertsTheInputAreaSavesAndOpensTheFile) {
  SetInput(kTable);
  PutTextOnClipboard(u"phone\temail\r\n9001112233\tnot@used");
  Click(form().Button1);

  const Text path = ResultPath(tick_);
  EXPECT_EQ(Log(), WithSaveLines(kTableLog, path));
  EXPECT_EQ(FileBytes(path), kTableFile);
  EXPECT_EQ(opened_, std::vector<Text>{path});
  EXPECT_TRUE(errors_.empty());
  ExpectIdle();
  EXPECT_EQ(SplitLines(InputText()), SplitLines(kTable));  // the input area is read, not changed
}

// Each button says where its run's input comes from; the flag that Button2
// sets is a record of the run, not what the run goes by.
TEST_F(WindowTest, Button1ReadsTheInputAreaWhateverTheFlagSays) {
  SetInput(kTable);
  PutTextOnClipboard(u"phone\temail\r\n9001112233\tnot@used");
  FromClipboard = true;
  const ScopeExit clearFlag([] { FromClipboard = false; });
  Click(form().Button1);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), kTableFile);
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, TheCheckBoxHashesPhonesAndEmailsForTheRunsThatStartWithItChecked) {
  SetInput(kTable);
  SendMessageW(form().CheckBox1, BM_CLICK, 0, 0);  // as the user ticks it
  ASSERT_EQ(SendMessageW(form().CheckBox1, BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(form().Button1);
  // The digests as Python's hashlib gives them, and nothing in the clear.
  EXPECT_EQ(FileBytes(ResultPath(tick_)),
            kBom + "\"phone\",\"email\"\r\n\"ee492c8edd7808b00b791428859219c0aaa7c9079cc0794d54911c679429f0e1\","
                   "\"a90f1f5d42a393a6b4bf07f704f98c04852a2c6e714be0b0ca598840c75b7154\"\r\n");
  StringList hashedLog = kTableLog;
  hashedLog.push_back(
      u"Телефоны и email захешированы (SHA-256): при загрузке включите опцию «Хешированные данные» и выберите SHA-256");
  hashedLog.push_back(u"Остальные колонки в файл не записаны (1): в файле с хешами нет данных в открытом виде");
  EXPECT_EQ(Log(), WithSaveLines(hashedLog, ResultPath(tick_)));

  ++tick_;
  SendMessageW(form().CheckBox1, BM_CLICK, 0, 0);
  Click(form().Button1);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), kTableFile);
  EXPECT_EQ(Log(), WithSaveLines(kTableLog, ResultPath(tick_)));
}

TEST_F(WindowTest, InputAreaLinesArriveWholeAndATrailingBreakChangesNothing) {
  const Text longCell(5000, u'x');
  for (const Text& ending : {Text(), Text(u"\r\n")}) {
    SetInput(u"note\tphone\temail\r\n" + longCell + u"\t9001112233\ta@b.ru" + ending);
    Click(form().Button1);
    EXPECT_EQ(FileBytes(ResultPath(tick_)),
              kBom + "\"note\",\"phone\",\"email\"\r\n\"" + Utf8(longCell) + "\",\"79001112233\",\"a@b.ru\"\r\n");
    ++tick_;
  }
}

TEST_F(WindowTest, Button2ConvertsTheClipboardAndLeavesTheInputAreaAlone) {
  const Text before = InputText();
  PutTextOnClipboard(kTable);
  Click(form().Button2);

  const Text path = ResultPath(tick_);
  EXPECT_EQ(Log(), WithSaveLines(kTableLog, path));
  EXPECT_EQ(FileBytes(path), kTableFile);
  EXPECT_EQ(InputText(), before);
  ExpectIdle();

  // The next Button1 run reads the input area again.
  ++tick_;
  SetInput(kTable + u"3\t9001112244\t\r\n");
  Click(form().Button1);
  EXPECT_NE(FileBytes(ResultPath(tick_)).find("79001112244"), std::string::npos);
}

// What a Windows program reads from the clipboard after a copy out of LibreOffice
// Calc: company names that begin with a quote, a line break in a cell turned
// into a blank, empty cells. Both buttons make the converter's bytes of it.
TEST_F(WindowTest, ASpreadsheetCopyLosesNoCustomerAndMatchesTheConverter) {
  const Text copy = PathFromEnvironment("AP_TEST_SPREADSHEET_COPY");
  const Text expected = PathFromEnvironment("AP_TEST_SPREADSHEET_RESULT");
  if (copy.empty() || expected.empty()) GTEST_SKIP() << "the test run gave no spreadsheet copy";
  const Text table = FromUtf8(FileBytes(copy));
  ASSERT_NE(table.find(u"\"Север\" ООО"), Text::npos);

  PutTextOnClipboard(table);
  Click(form().Button2);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(expected));
  ++tick_;
  SetInput(table);
  Click(form().Button1);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(expected));
  EXPECT_TRUE(errors_.empty());
}

// Tables under a CRM's or an address book's own headers, and a list of
// phones alone: the window makes the converter's file and log of them,
// hashed or not, from either button.
TEST_F(WindowTest, ListedHeadersGiveTheConvertersFileAndLog) {
  const Text samples = PathFromEnvironment("AP_TEST_SAMPLES"), results = PathFromEnvironment("AP_TEST_CONVERTER_RESULTS");
  if (samples.empty() || results.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  const struct {
    const char16_t* table;
    const char16_t* expected;  // .csv and .log
    bool hashed;
  } cases[] = {{u"crm-export.tsv", u"crm-export.expected", false},
               {u"crm-export.tsv", u"crm-export.sha256.expected", true},
               {u"address-book.tsv", u"address-book.expected", false},
               {u"address-book.tsv", u"address-book.sha256.expected", true},
               {u"phone-list.tsv", u"phone-list.expected", false}};
  for (const auto& c : cases) {
    const Text table = FromUtf8(FileBytes(samples + u"\\" + c.table));
    const Text expected = results + u"\\" + c.expected;
    const std::string file = FileBytes(expected + u".csv");
    const StringList log = SplitLines(FromUtf8(FileBytes(expected + u".log")));
    ASSERT_GT(log.size(), 10u) << Utf8(c.expected);
    SendMessageW(form().CheckBox1, BM_SETCHECK, c.hashed ? BST_CHECKED : BST_UNCHECKED, 0);
    PutTextOnClipboard(table);
    Click(form().Button2);
    EXPECT_EQ(FileBytes(ResultPath(tick_)), file) << Utf8(c.expected);
    EXPECT_EQ(Log(), WithSaveLines(log, ResultPath(tick_))) << Utf8(c.expected);
    ++tick_;
    SetInput(table);
    Click(form().Button1);
    EXPECT_EQ(FileBytes(ResultPath(tick_)), file) << Utf8(c.expected);
    EXPECT_EQ(Log(), WithSaveLines(log, ResultPath(tick_))) << Utf8(c.expected);
    ++tick_;
  }
  EXPECT_TRUE(errors_.empty());
}

// Exports as users have them, and inputs that go wrong: each gives, from the
// clipboard and from the input area, the file and the log of the converter's
// core, and no row it should not have.
TEST_F(WindowTest, RealExportsAndBadInputsGiveTheCoresFileAndLog) {
  Text neverClosed = u"Телефон\tЗаметка\r\n89000000001\t\"начало";
  for (int k = 0; k < 120; ++k) neverClosed += u"\r\n+7 900 000 01 23";
  const Text tables[] = {
      u"Имя\tКомментарий\tТелефон\tEmail\tДоп\r\nИван\t\"стр1\nстр2\"\t89001111111\ti@x.ru\tboss@x.ru\r\n",
      u"Выгрузка контактов от 01.12.2026\t\t\r\n\r\nИмя\tТелефон\tEmail\r\nИван\t89001112233\ti@x.ru\r\nПётр\t89001112234",
      u"+7 900 111-11-11\tИван\ti@x.ru\r\n8 (900) 222-22-22\tПётр\tp@x.ru\r\n",
      neverClosed,
      u"Выгрузка контактов\r\n\r\nза декабрь\r\n",
      u"Телефон\tEmail",
      u"0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\nТелефон\r\n89001112233\r\n",
      u"ИНН\tИмя\r\n7701234567\tИван\r\n",
      u"01.12.2026\t12:30\t7701234567\r\n02.12.2026\t13:45\t7701234568\r\n",
      Text(u"Имя\tТелефон\temail\r\nИван\t\"8 900 111\0-11-11\"\ti@x.ru\r\n", 39),
  };
  for (const Text& table : tables) {
    ::ap::testing::StringSink rows, log;
    ConvertTable(table, rows, log);
    const StringList expectedLog = SplitLines(FromUtf8(log.text));
    ASSERT_FALSE(expectedLog.empty());
    PutTextOnClipboard(table);
    Click(form().Button2);
    EXPECT_EQ(FileBytes(ResultPath(tick_)), rows.text) << Utf8(table.substr(0, 40));
    EXPECT_EQ(Log(), WithSaveLines(expectedLog, ResultPath(tick_))) << Utf8(table.substr(0, 40));
    ++tick_;
    SetInput(table);
    Click(form().Button1);
    EXPECT_EQ(FileBytes(ResultPath(tick_)), rows.text) << Utf8(table.substr(0, 40));
    EXPECT_EQ(Log(), WithSaveLines(expectedLog, ResultPath(tick_))) << Utf8(table.substr(0, 40));
    ++tick_;
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowTest, AnEmptyInputStillSavesAnEmptyFile) {
  PutOnClipboard({});
  Click(form().Button2);
  EXPECT_EQ(Log(), WithSaveLines({u"ОШИБКА: Входные данные пусты"}, ResultPath(tick_)));
  EXPECT_EQ(FileBytes(ResultPath(tick_)), kBom);

  ++tick_;
  SetInput(u"");
  Click(form().Button1);
  EXPECT_EQ(Log(), WithSaveLines({u"ОШИБКА: Входные данные пусты"}, ResultPath(tick_)));
  EXPECT_EQ(opened_.size(), 2u);
  ExpectIdle();
}

TEST_F(WindowTest, ClipboardTextIsCutAtItsFirstNull) {
  PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(Text(u"phone\temail\r\n9001112233\ta@b.ru\0ignored\tx@y.ru", 45))}});
  Click(form().Button2);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), kBom + "\"phone\",\"email\"\r\n\"79001112233\",\"a@b.ru\"\r\n");
}

TEST_F(WindowTest, ClipboardTextWithoutATerminatingNullIsReadToTheBlocksEndOnly) {
  const Text table = u"phone\temail\r\n9001112233\ta@b.ru";
  PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(table, false)}});
  const Text read = ReadClipboardText(form().handle());
  // Wine terminates such a block in its last unit; Windows hands it over as it is.
  ASSERT_GE(read.size(), table.size() - 1);
  ASSERT_LE(read.size(), table.size());
  EXPECT_EQ(read, table.substr(0, read.size()));
}

TEST_F(WindowTest, AnExistingResultIsNeverReplaced) {
  const Text taken = ResultPath(tick_);
  {
    const win32::UniqueFile file(CreateFileW(WidePtr(taken), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    DWORD written;
    WriteFile(file.get(), "edited by hand", 14, &written, nullptr);
  }
  CreateDirectoryW(WidePtr(ResultPath(tick_ + 1)), nullptr);  // a folder takes the next name
  SetInput(kTable);
  Click(form().Button1);

  const Text used = ResultPath(tick_ + 2);
  EXPECT_EQ(FileBytes(taken), "edited by hand");
  EXPECT_EQ(FileBytes(used), kTableFile);
  EXPECT_EQ(Log().back(), u"Открываем файл");
  EXPECT_EQ(Log()[Log().size() - 2], u"Таблица сохранена в файл " + used);
  EXPECT_EQ(opened_, std::vector<Text>{used});
}

TEST_F(WindowTest, TheTickCountWrapsIntoNegativeNames) {
  tick_ = 0xFFFFFFFFu;
  SetInput(kTable);
  Click(form().Button1);
  EXPECT_EQ(FileBytes(folder_ + u"result-1.csv"), kTableFile);
  Click(form().Button1);
  EXPECT_EQ(FileBytes(folder_ + u"result0.csv"), kTableFile);  // result-1.csv was taken
}

TEST_F(WindowTest, AFolderThatCannotBeWrittenStopsTheRunWithTheCreateError) {
  folder_ += u"no such folder\\";
  SetInput(kTable);
  Click(form().Button1);

  ASSERT_EQ(errors_.size(), 1u);
  const Text path = ResultPath(tick_);
  EXPECT_TRUE(errors_[0].starts_with(u"Cannot create file \"" + path + u"\". ")) << Utf8(errors_[0]);
  EXPECT_GT(errors_[0].size(), path.size() + 24);  // the system's reason follows
  EXPECT_EQ(Log(), kTableLog);                      // no lines about a saved file
  EXPECT_TRUE(opened_.empty());
  ExpectIdle();

  folder_ = ToText(folderPath_.wstring()) + u"\\";
  Click(form().Button1);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), kTableFile);
}

TEST_F(WindowTest, AReadOnlyFolderStopsTheRunWithTheSystemsReason) {
  const Text readOnly = PreparedFolder("AP_TEST_READ_ONLY_FOLDER", u".read-only-disk");
  if (readOnly.empty()) GTEST_SKIP() << "no read-only file system was mounted for this run";
  folder_ = readOnly;
  PutTextOnClipboard(kTable);
  Click(form().Button2);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].starts_with(u"Cannot create file \"" + ResultPath(tick_) + u"\". ")) << Utf8(errors_[0]);
  EXPECT_EQ(Log(), kTableLog);
  EXPECT_TRUE(opened_.empty());
  ExpectIdle();
}

// A disk that fills up during the run ends the file, not the log: the log
// holds every line and the totals, and the error comes after them.
TEST_F(WindowTest, AFullDiskKeepsTheWholeLogAndReportsTheWrite) {
  const Text full = PreparedFolder("AP_TEST_FULL_FOLDER", u".small-disk");
  if (full.empty()) GTEST_SKIP() << "no small file system was mounted for this run";
  Text table = u"id\tphone\temail\r\n";
  for (int row = 1; row <= 6000; ++row) table += Concat(row, u"\t9", 100000000 + row, u"\tclient", row, u"@example.ru\r\n");
  PutTextOnClipboard(table);
  Click(form().Button2);
  StringList log = Log();
  ASSERT_EQ(log.back(), u"Открываем файл");
  log.resize(log.size() - 2);  // without the lines about the saved file
  ASSERT_GT(FileBytes(ResultPath(tick_)).size(), 256u * 1024);  // more than the small disk holds

  folder_ = full;
  ++tick_;
  Click(form().Button2);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].starts_with(u"Cannot write file in folder \"" + full.substr(0, full.size() - 1) + u"\". "))
      << Utf8(errors_[0]);
  EXPECT_EQ(Log(), log);
  EXPECT_TRUE(opened_.size() == 1u);
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ToPath(full))) {
    left += entry.path().filename() != L".small-disk";
  }
  EXPECT_EQ(left, 0u);
  ExpectIdle();
}

// Runs in the ui_file_size_limit test, where no file may grow past 1 MB, so
// that writing the result fails for real; elsewhere it is skipped. The
// message names the folder, which the user knows, not the temporary file,
// which is gone by then; the log keeps the conversion's lines.
TEST_F(WindowTest, AWriteThatFailsNamesTheFolderNotTheTemporaryFile) {
  if (std::getenv("AP_TEST_FILE_SIZE_LIMITED") == nullptr) GTEST_SKIP() << "needs a file size limit (the ui_file_size_limit test)";
  Text table = u"id\tphone\temail\r\n";
  constexpr int kRows = 40000;  // some 2 MB of result
  for (int row = 1; row <= kRows; ++row) table += Concat(row, u"\t9", 100000000 + row, u"\tclient", row, u"@example.ru\r\n");
  PutTextOnClipboard(table);
  Click(form().Button2);
  ASSERT_EQ(errors_.size(), 1u);
  const Text start = u"Cannot write file in folder \"" + ToText(folderPath_.wstring()) + u"\". ";
  EXPECT_TRUE(errors_[0].starts_with(start) && errors_[0].size() > start.size()) << Utf8(errors_[0]);
  EXPECT_EQ(errors_[0].find(u"~audienceprep"), Text::npos) << Utf8(errors_[0]);
  ap::testing::StringSink rows, log;
  ConvertTable(table, rows, log);
  EXPECT_EQ(Log(), ap::testing::LinesOfLog(log.text));  // the conversion's lines, none about a saved file
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(FilesInFolder().empty());  // the temporary file went with the run
  ExpectIdle();
}

TEST_F(WindowTest, OutOfMemoryIsReportedAndTheWindowGoesOn) {
  form().resultFilePlace.tickCount = []() -> std::uint32_t { throw std::bad_alloc(); };
  PutTextOnClipboard(kTable);
  Click(form().Button2);
  EXPECT_EQ(errors_, std::vector<Text>{u"Out of memory"});
  EXPECT_EQ(Log(), kTableLog);
  EXPECT_TRUE(FilesInFolder().empty());  // the unnamed file is gone with the run
  ExpectIdle();
}

// Runs in the ui_memory_limit test, under an address-space limit; elsewhere
// it would take what memory the machine has before it failed.
TEST_F(WindowTest, ALogTooLargeForMemoryIsReportedAndTheNextRunWorks) {
  if (std::getenv("AP_TEST_MEMORY_LIMITED") == nullptr) GTEST_SKIP() << "needs a memory limit (the ui_memory_limit test)";
  // Every empty value of a phone cell is rejected with a line of its own: 48
  // million lines, some 3 GB of log, out of 100 MB of table.
  Text table = u"phone\temail\r\n";
  const Text row = Text(1200, u',') + u"\t\r\n";
  for (int i = 0; i < 40000; ++i) table += row;
  PutTextOnClipboard(table);
  table = Text();
  Click(form().Button2);
  EXPECT_EQ(errors_, std::vector<Text>{u"Out of memory"});
  // The log keeps what was written before memory ran out (too much to read as one text here).
  const LineStore& lines = form().log().lines();
  ASSERT_GT(lines.size(), 2u);
  EXPECT_EQ(form().log().LineText(0), u"Найдена колонка phone: позиция 0");
  EXPECT_EQ(form().log().LineText(2), u"Строка 1: невалидный телефон \"\" - удален");
  EXPECT_TRUE(FilesInFolder().empty());
  ExpectIdle();

  errors_.clear();
  PutTextOnClipboard(kTable);
  Click(form().Button2);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(Log(), WithSaveLines(kTableLog, ResultPath(tick_)));
  ExpectIdle();
}

// While a run lasts, the button that started it reads "Остановить" and the
// progress bar shows; the other button, the input area and the check box
// take no input. All is as before once it has ended.
TEST_F(WindowTest, TheInputAreaIsDisabledWhileARunLasts) {
  const struct {
    HWND TForm1::*button;
    HWND TForm1::*other;
    bool fromClipboard;
  } cases[] = {{&TForm1::Button1, &TForm1::Button2, false}, {&TForm1::Button2, &TForm1::Button1, true}};
  for (const auto& c : cases) {
    bool disabledDuringRun = false, flagDuringRun = false, othersDisabled = false, progressShown = false;
    Text caption;
    form().resultFilePlace.open = [&](const Text&) {
      disabledDuringRun = !IsWindowEnabled(form().RichEdit1);
      flagDuringRun = FromClipboard;
      othersDisabled = !IsWindowEnabled(form().*c.other) && !IsWindowEnabled(form().CheckBox1);
      progressShown = IsWindowVisible(form().ProgressBar1) != FALSE;
      caption = WindowText(form().*c.button);
    };
    SetInput(kTable);
    PutTextOnClipboard(kTable);
    Click(form().*c.button);
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_EQ(flagDuringRun, c.fromClipboard);
    EXPECT_TRUE(othersDisabled);
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(caption, u"Остановить");
    EXPECT_EQ(FileBytes(ResultPath(tick_)), kTableFile);
    ExpectIdle();
    ++tick_;
  }
}

// From the moment the file's name is being chosen, a stop comes too late and
// changes nothing: the run ends as any run does.
TEST_F(WindowTest, AStopOnceTheFileIsBeingNamedChangesNothing) {
  const auto pressEscape = [this] { SendMessageW(form().Button2, WM_KEYDOWN, VK_ESCAPE, 0); };
  const struct {
    const char* when;
    bool asTheTickCountIsRead;  // on the run's thread; else as Notepad starts
  } cases[] = {{"as the tick count is read", true}, {"as Notepad starts", false}};
  for (const auto& c : cases) {
    form().resultFilePlace.tickCount = [&] {
      if (c.asTheTickCountIsRead) pressEscape();
      return tick_;
    };
    form().resultFilePlace.open = [&](const Text& path) {
      if (!c.asTheTickCountIsRead) pressEscape();
      opened_.push_back(path);
    };
    opened_.clear();
    PutTextOnClipboard(kTable);
    Click(form().Button2);
    EXPECT_EQ(FileBytes(ResultPath(tick_)), kTableFile) << c.when;
    EXPECT_EQ(Log(), WithSaveLines(kTableLog, ResultPath(tick_))) << c.when;
    EXPECT_EQ(opened_, std::vector<Text>{ResultPath(tick_)}) << c.when;
    EXPECT_TRUE(errors_.empty()) << c.when;
    ExpectIdle();
    ++tick_;
  }
}

// A run that fails as the user stops it shows its error, and says nothing of
// a stop; nothing is left behind and the next run is as any.
TEST_F(WindowTest, ARunThatFailsWhileStoppedShowsItsErrorAndTheNextRunWorks) {
  const auto pressEscape = [this] { SendMessageW(form().Button1, WM_KEYDOWN, VK_ESCAPE, 0); };
  const struct {
    const char* when;
    bool asTheFileIsCreated;  // else as the file is named
    Text error;
    StringList log;
  } cases[] = {{"as the file is created", true, u"Cannot create file: the disk is gone", {}},
               {"as the file is named", false, u"Out of memory", kTableLog}};
  SetInput(kTable);
  for (const auto& c : cases) {
    errors_.clear();
    form().resultFilePlace.folder = [&] {
      if (c.asTheFileIsCreated) {
        pressEscape();
        throw AppError(c.error);
      }
      return folder_;
    };
    form().resultFilePlace.tickCount = [&]() -> std::uint32_t {
      pressEscape();
      throw std::bad_alloc();
    };
    Click(form().Button1);
    EXPECT_EQ(errors_, std::vector<Text>{c.error}) << c.when;
    EXPECT_EQ(Log(), c.log) << c.when;
    EXPECT_TRUE(FilesInFolder().empty()) << c.when;
    EXPECT_TRUE(opened_.empty()) << c.when;
    ExpectIdle();
  }
  errors_.clear();
  form().resultFilePlace.folder = [this] { return folder_; };
  form().resultFilePlace.tickCount = [this] { return tick_; };
  Click(form().Button1);
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(FileBytes(ResultPath(tick_)), kTableFile);
}

}  // namespace
}  // namespace ap::ui::testing
