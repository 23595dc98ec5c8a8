// Table files into the window: dropped on it, chosen in the open dialog, or
// refused with a message that names the file and the reason.
#include <shlobj.h>

#include <cstring>
#include <string>
#include <thread>

#include "core/input_decoding.h"
#include "core/table_file.h"
#include "core/text_format.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

// A drop of files as the shell makes it: a DROPFILES header, then the wide
// names, each ended by a NUL, and one NUL more.
void DropFiles(HWND window, const std::vector<Text>& paths) {
  std::wstring names;
  for (const Text& path : paths) names += std::wstring(path.begin(), path.end()) + L'\0';
  names += L'\0';
  win32::GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t)));
  ASSERT_TRUE(block);
  {
    const win32::GlobalLockGuard lock(block.get());
    auto* header = static_cast<DROPFILES*>(lock.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(static_cast<char*>(lock.data()) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  }
  // The window lets go of the drop (DragFinish) once it has read it.
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block.release()), 0);
}

class TableFileTest : public WindowTest {
 protected:
  // A copy of a sample or of the converter's expected results, in a folder
  // whose name has Cyrillic letters and a blank.
  Text Sample(const char16_t* name, const char* variable = "AP_TEST_SAMPLES") {
    const Text from = PathFromEnvironment(variable);
    if (from.empty()) return {};
    const Text folder = folder_ + u"таблицы клиентов\\";
    CreateDirectoryW(WidePtr(folder), nullptr);
    const Text path = folder + u"копия " + name;
    CopyFileW(WidePtr(from + u"\\" + name), WidePtr(path), FALSE);
    return path;
  }
  Text Expected(const char16_t* name) { return PathFromEnvironment("AP_TEST_CONVERTER_RESULTS") + u"\\" + name; }
  void Drop(const std::vector<Text>& paths) {
    DropFiles(form().handle(), paths);
    WaitForRun();
  }
};

// The same table saved three ways gives the converter's file and log, after
// a first line that names the file and what was read.
TEST_F(TableFileTest, ADroppedFileOfAnyEncodingAndDelimiterGivesTheConvertersFileAndLog) {
  const struct {
    const char16_t* name;
    const char16_t* read;
  } cases[] = {{u"contacts.tsv", u"UTF-8, разделитель: табуляция"},
               {u"contacts-semicolon-cp1251.csv", u"Windows-1251, разделитель: точка с запятой"},
               {u"contacts-comma.csv", u"UTF-8, разделитель: запятая"}};
  for (const auto& c : cases) {
    const Text path = Sample(c.name);
    if (path.empty()) GTEST_SKIP() << "the test run gave no sample tables";
    Drop({path});
    const StringList expectedLog = SplitLines(FromUtf8(FileBytes(Expected(u"contacts.expected.log"))));
    ASSERT_GT(expectedLog.size(), 10u);
    StringList log = {Concat(u"Файл: ", path, u" (кодировка ", c.read, u")")};
    log.insert(log.end(), expectedLog.begin(), expectedLog.end());
    log.push_back(u"Таблица сохранена в файл " + ResultPath(tick_));
    log.push_back(u"Открываем файл");
    EXPECT_EQ(Log(), log) << Utf8(c.name);
    EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(Expected(u"contacts.expected.csv"))) << Utf8(c.name);
    ASSERT_FALSE(opened_.empty());
    EXPECT_EQ(opened_.back(), ResultPath(tick_));
    ++tick_;
  }
  EXPECT_TRUE(errors_.empty());
  ExpectIdle();
}

TEST_F(TableFileTest, TheOpenButtonConvertsTheFileChosen) {
  const Text path = Sample(u"crm-export.tsv");
  if (path.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  int asked = 0;
  form().chooseFile = [&] {
    ++asked;
    return asked == 1 ? Text() : path;  // cancelled first, then chosen
  };
  const Text greeting = Log().front();
  Click(form().Button3);
  EXPECT_EQ(Log(), StringList{greeting});  // cancelled: nothing happens
  EXPECT_TRUE(FilesInFolder().size() == 1u);  // the folder of the sample only
  Click(form().Button3);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(Expected(u"crm-export.expected.csv")));
  EXPECT_TRUE(Log().front().starts_with(u"Файл: " + path + u" (кодировка UTF-8"));
  EXPECT_TRUE(errors_.empty());
  ExpectIdle();
}

// A spreadsheet's tab-separated export with a title above the header and
// one phone or address a line of a cell, as LibreOffice saves it in UTF-16
// and in Windows-1251: dropped, or its text copied onto the clipboard or
// pasted into the input area, it gives every customer's pairs, the
// converter's file.
TEST_F(TableFileTest, AnExportWithCellsOverSeveralLinesLosesNoCustomerByAnyWay) {
  const Text utf16 = Sample(u"multiline-cells-utf16.txt", "AP_TEST_CONVERTER_RESULTS");
  const Text cp1251 = Sample(u"multiline-cells-cp1251.txt", "AP_TEST_CONVERTER_RESULTS");
  if (utf16.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  const std::string expected = FileBytes(Expected(u"multiline-cells.expected.csv"));
  ASSERT_NE(expected.find("\"Иванов Иван\",\"79034445566\",\"ivan.work@example.ru\""), std::string::npos);
  for (const Text& path : {utf16, cp1251}) {
    Drop({path});
    EXPECT_EQ(FileBytes(ResultPath(tick_)), expected) << Utf8(path);
    ++tick_;
  }
  const Text table = DecodeInput(FileBytes(utf16), Encoding::Utf8);
  ASSERT_NE(table.find(u"\"+7 (916) 111-22-33\n8 903 444-55-66\""), Text::npos);
  PutTextOnClipboard(table);
  Click(form().Button2);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), expected);
  ++tick_;
  SetInput(table);
  Click(form().Button1);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), expected);
  EXPECT_TRUE(errors_.empty());
}

// Contacts as Google, Thunderbird, Outlook (in Windows-1251) and a CRM
// export them, dropped on the window: the converter's file of each.
TEST_F(TableFileTest, ContactExportsOfMailProgramsAndCrmsGiveTheConvertersFile) {
  for (const char16_t* name : {u"google-contacts", u"thunderbird-contacts", u"outlook-contacts-cp1251", u"crm-contact-types"}) {
    const Text path = Sample((Text(name) + u".csv").c_str());
    if (path.empty()) GTEST_SKIP() << "the test run gave no sample tables";
    Drop({path});
    EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(Expected((Text(name) + u".expected.csv").c_str()))) << Utf8(name);
    ++tick_;
  }
  EXPECT_TRUE(errors_.empty());
}

// What is refused leaves nothing behind and the window as it was; the
// message names the file and says why.
TEST_F(TableFileTest, FilesThatAreNoTablesAreRefusedWithTheReason) {
  const Text spreadsheet = Sample(u"contacts.xlsx", "AP_TEST_CONVERTER_RESULTS");
  const Text damaged = Sample(u"damaged-utf8.csv", "AP_TEST_CONVERTER_RESULTS");
  if (spreadsheet.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  const Text missing = folder_ + u"нет такого файла.csv";
  const Text folder = folder_ + u"таблицы клиентов";
  const struct {
    std::vector<Text> dropped;
    Text message;  // the whole message, or its start
    bool whole;
    bool logKept;  // refused before a run began: damaged text shows only in the whole file, during one
  } cases[] = {
      {{spreadsheet}, SpreadsheetFileMessage(u"копия contacts.xlsx", u"Обработать таблицу из буфера обмена"), true, true},
      {{damaged}, u"Файл \"копия damaged-utf8.csv\" не прочитан: текст повреждён (UTF-8), строка ", false, false},
      {{missing}, u"Cannot read file \"" + missing + u"\". ", false, true},
      {{folder}, u"Cannot read file \"" + folder + u"\". It is a folder, not a file", true, true},
      {{spreadsheet, damaged}, u"Перетащите один файл", true, true},
  };
  for (const auto& c : cases) {
    errors_.clear();
    form().log().AddLines({u"a line of the window's log"});
    const StringList before = Log();
    Drop(c.dropped);
    EXPECT_EQ(Log() == before, c.logKept) << Utf8(c.message);
    ASSERT_EQ(errors_.size(), 1u) << Utf8(c.message);
    if (c.whole) {
      EXPECT_EQ(errors_[0], c.message);
    } else {
      EXPECT_TRUE(errors_[0].starts_with(c.message) && errors_[0].size() > c.message.size()) << Utf8(errors_[0]);
    }
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(FilesInFolder().size(), 1u);  // the folder of the samples, nothing of a run
    ExpectIdle();
  }
  // A file read as the clipboard's text would be: empty, the table ends there.
  const Text empty = folder_ + u"пустой.csv";
  { const win32::UniqueFile file(CreateFileW(WidePtr(empty), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)); }
  errors_.clear();
  Drop({empty});
  EXPECT_EQ(Log(), (StringList{u"Файл: " + empty + u" (кодировка UTF-8, разделитель: табуляция)",
                               u"ОШИБКА: Входные данные пусты", u"Таблица сохранена в файл " + ResultPath(tick_),
                               u"Открываем файл"}));
  EXPECT_EQ(FileBytes(ResultPath(tick_)), "\xEF\xBB\xBF");
  EXPECT_TRUE(errors_.empty());
}

// A program that holds the file open and lets no one read it: the message
// says so; once it lets go, the same drop converts the file.
TEST_F(TableFileTest, AFileHeldByAnotherProgramIsRefusedUntilItIsLetGo) {
  const Text path = Sample(u"contacts.tsv");
  if (path.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  {
    const win32::UniqueFile held(CreateFileW(WidePtr(path), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    Drop({path});
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].starts_with(u"Cannot read file \"" + path + u"\". Another program holds it open: "))
        << Utf8(errors_[0]);
    EXPECT_TRUE(opened_.empty());
    EXPECT_EQ(FilesInFolder().size(), 1u);  // the folder of the sample, no result
  }
  errors_.clear();
  Drop({path});
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(Expected(u"contacts.expected.csv")));
}

// A run of a file is stopped as every run is; a drop meanwhile starts nothing.
TEST_F(TableFileTest, AFileRunStopsOnEscAndTakesNoDropMeanwhile) {
  const Text path = folder_ + u"большая таблица.csv";
  {
    std::string table = "phone;email\r\n";
    for (int row = 0; row < 200000; ++row) table += "8 900 " + std::to_string(1000000 + row) + ";client" + std::to_string(row) + "@example.ru\r\n";
    const win32::UniqueFile file(CreateFileW(WidePtr(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), table.data(), static_cast<DWORD>(table.size()), &written, nullptr));
  }
  DropFiles(form().handle(), {path});
  ASSERT_TRUE(form().Running());
  EXPECT_EQ(WindowText(form().Button3), kStopCaption);
  DropFiles(form().handle(), {path});  // passed over: no second run, no error
  SendMessageW(form().Button3, WM_KEYDOWN, VK_ESCAPE, 0);
  WaitForRun();
  EXPECT_EQ(Log().back(), kRunStoppedLine);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(FilesInFolder().size(), 1u);  // the table alone: no result, no temporary file
  ExpectIdle();
}

}  // namespace
}  // namespace ap::ui::testing
