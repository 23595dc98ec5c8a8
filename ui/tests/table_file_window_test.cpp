// Table files into the window: dropped on it, chosen in the open dialog, or
// refused with a message that names the file and the reason.
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <atomic>
#include <thread>

#include "core/input_decoding.h"
#include "core/table_file.h"
#include "core/tests/support/workbook_files.h"
#include "core/text_format.h"
#include "liveness_check.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

// The files of a drop as the shell makes them: a DROPFILES header, then the
// wide names, each ended by a NUL, and one NUL more.
HGLOBAL DropBlock(const std::vector<Text>& paths) {
  std::wstring names;
  for (const Text& path : paths) names += std::wstring(path.begin(), path.end()) + L'\0';
  names += L'\0';
  win32::GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size() * sizeof(wchar_t)));
  if (!block) return nullptr;
  {
    const win32::GlobalLockGuard lock(block.get());
    auto* header = static_cast<DROPFILES*>(lock.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    std::memcpy(static_cast<char*>(lock.data()) + sizeof(DROPFILES), names.data(), names.size() * sizeof(wchar_t));
  }
  return block.release();
}

// A drop as WM_DROPFILES brings it, to a window that takes files that way.
void DropFiles(HWND window, const std::vector<Text>& paths) {
  const HGLOBAL block = DropBlock(paths);
  ASSERT_NE(block, nullptr);
  // The window lets go of the drop (DragFinish) once it has read it.
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
}

// Files dragged as a file manager drags them, through the system's drag and
// drop (DoDragDrop) with the mouse over a point of the window: the data holds
// them as CF_HDROP, and the source allows the effects given (a copy, as a
// file manager without keys held does); the source records every answer the
// window gives (the cursor it asks for), and lets go once the same answer
// came five times in a row, or after three seconds.
class FileDrag final : public IDropSource, public IDataObject {
 public:
  explicit FileDrag(std::vector<Text> paths, DWORD allowed = DROPEFFECT_COPY)
      : paths_(std::move(paths)), allowed_(allowed) {}

  // Drags the files to the point (in screen coordinates) and lets go; true
  // when the window took the drop.
  bool Over(POINT at) {
    SetCursorPos(at.x, at.y);
    started_ = std::chrono::steady_clock::now();
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result = DoDragDrop(this, this, allowed_, &effect);
    return result == DRAGDROP_S_DROP && effect == DROPEFFECT_COPY;
  }
  std::vector<DWORD> answers;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == IID_IUnknown || id == IID_IDropSource) {
      *object = static_cast<IDropSource*>(this);
    } else if (id == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override {
    const bool settled = answers.size() >= 5 && std::all_of(answers.end() - 5, answers.end(),
                                                             [&](DWORD answer) { return answer == answers.back(); });
    return settled || std::chrono::steady_clock::now() - started_ > std::chrono::seconds(3) ? DRAGDROP_S_DROP : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    answers.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    *medium = {};
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = DropBlock(paths_);
    return medium->hGlobal != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  std::vector<Text> paths_;
  DWORD allowed_;
  std::chrono::steady_clock::time_point started_;
};

bool AllAre(const std::vector<DWORD>& answers, DWORD effect) {
  return !answers.empty() && std::all_of(answers.begin(), answers.end(), [&](DWORD a) { return a == effect; });
}

// A file whose disk does not answer, as a network share that went away or a
// file under an antivirus's scan: a named pipe that takes each reader at
// once, then sends nothing to the first until it is let go (or twenty
// seconds have passed); then the table, to `readers` readers one after the
// other.
class FileOfASlowDisk {
 public:
  FileOfASlowDisk(std::string bytes, int readers)
      : path_(L"\\\\.\\pipe\\audienceprep-slow-disk-" + std::to_wstring(GetCurrentProcessId())),
        bytes_(std::move(bytes)),
        letGo_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    next_ = NewReaderPlace();
    thread_ = std::thread([this, readers] { Serve(readers); });
  }
  ~FileOfASlowDisk() {
    LetGo();
    done_ = true;
    // A reader place still waiting is given a reader of our own, so that it ends.
    const win32::UniqueFile unblock(
        CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    thread_.join();
  }
  Text path() const { return ToText(path_); }
  void LetGo() { SetEvent(letGo_.get()); }
  // The first reader is still waiting for the disk.
  bool readerWaiting() const { return readerWaiting_; }

 private:
  win32::UniqueFile NewReaderPlace() {
    return win32::UniqueFile(CreateNamedPipeW(path_.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 2,
                                              static_cast<DWORD>(bytes_.size()), 0, 0, nullptr));
  }
  void Serve(int readers) {
    for (int reader = 0; reader < readers && next_; ++reader) {
      const win32::UniqueFile place = std::move(next_);
      if (!ConnectNamedPipe(place.get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return;
      if (done_) return;
      // The next reader's place is ready before this one is served: the
      // file is never missing between two readers.
      if (reader + 1 < readers) next_ = NewReaderPlace();
      if (reader == 0) {
        readerWaiting_ = true;
        WaitForSingleObject(letGo_.get(), 20000);
        readerWaiting_ = false;
      }
      DWORD written = 0;
      WriteFile(place.get(), bytes_.data(), static_cast<DWORD>(bytes_.size()), &written, nullptr);
      FlushFileBuffers(place.get());  // until it is read; closed, the pipe ends for its reader
    }
    next_.reset();
  }

  std::wstring path_;
  std::string bytes_;
  win32::UniqueHandle letGo_;
  win32::UniqueFile next_;  // the next reader's place, the serving thread's once it runs
  std::atomic<bool> readerWaiting_ = false, done_ = false;
  std::thread thread_;
};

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
  // Drags the files over the log and lets go (FileDrag), then handles what
  // the drop started: whether the window took it, and its answers.
  std::pair<bool, std::vector<DWORD>> Drag(const std::vector<Text>& paths, DWORD allowed = DROPEFFECT_COPY) {
    RECT log;
    GetWindowRect(form().Memo2, &log);
    FileDrag files(paths, allowed);
    const bool taken = files.Over({(log.left + log.right) / 2, (log.top + log.bottom) / 2});
    Pump();  // a drop taken is handled once its drag is over
    return {taken, files.answers};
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

// Workbooks that LibreOffice saved, a CRM's HTML "Excel" export and an
// iPhone's address book, dropped on the window: the converter's file and
// log, after a first line that names the file and its sheet (and a line on
// the other sheets with contacts, without the converter's hint).
TEST_F(TableFileTest, DroppedWorkbooksHtmlTablesAndAddressBooksGiveTheConvertersFileAndLog) {
  const struct {
    const char16_t* name;
    const char* folder;
    const char16_t* expected;
    const char16_t* read;
  } cases[] = {
      {u"contacts-workbook.xlsx", "AP_TEST_SAMPLES", u"contacts-workbook", u"книга Excel, лист \"Клиенты\""},
      {u"contacts-workbook.ods", "AP_TEST_SAMPLES", u"contacts-workbook", u"книга OpenDocument, лист \"Клиенты\""},
      {u"crm-export.xls", "AP_TEST_WORKBOOKS", u"crm-export-html", u"таблица HTML, кодировка Windows-1251"},
      {u"iphone-3.0.vcf", "AP_TEST_WORKBOOKS", u"iphone-3.0", u"vCard, карточек: 2"},
  };
  const Text hint = u" (выберите лист: --sheet)";
  for (const auto& c : cases) {
    const Text path = Sample(c.name, c.folder);
    if (path.empty()) GTEST_SKIP() << "the test run gave no sample workbooks";
    Drop({path});
    StringList log = {Concat(u"Файл: ", path, u" (", c.read, u")")};
    for (Text line : SplitLines(FromUtf8(FileBytes(Expected((Text(c.expected) + u".expected.log").c_str()))))) {
      if (line.starts_with(u"Другие листы с контактами: ") && line.ends_with(hint)) line.resize(line.size() - hint.size());
      log.push_back(line);
    }
    log.push_back(u"Таблица сохранена в файл " + ResultPath(tick_));
    log.push_back(u"Открываем файл");
    EXPECT_EQ(Log(), log) << Utf8(c.name);
    EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(Expected((Text(c.expected) + u".expected.csv").c_str()))) << Utf8(c.name);
    ++tick_;
  }
  EXPECT_TRUE(errors_.empty()) << Utf8(errors_.empty() ? Text() : errors_[0]);
  ExpectIdle();
}

// What is refused leaves nothing behind and the window as it was; the
// message names the file and says why.
TEST_F(TableFileTest, FilesThatAreNoTablesAreRefusedWithTheReason) {
  const Text excel97 = Sample(u"workbook.xls", "AP_TEST_WORKBOOKS");
  const Text archive = Sample(u"photos.zip", "AP_TEST_CONVERTER_RESULTS");
  const Text cut = Sample(u"contacts-workbook-cut.xlsx", "AP_TEST_CONVERTER_RESULTS");
  const Text xml2003 = Sample(u"workbook-2003.xml", "AP_TEST_WORKBOOKS");
  const Text damaged = Sample(u"damaged-utf8.csv", "AP_TEST_CONVERTER_RESULTS");
  if (excel97.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  const Text missing = folder_ + u"нет такого файла.csv";
  const Text folder = folder_ + u"таблицы клиентов";
  const struct {
    std::vector<Text> dropped;
    Text message;  // the whole message, or its start
    bool whole;
    bool logKept;  // refused before a run began: damaged text shows only in the whole file, during one
  } cases[] = {
      {{excel97}, u"Файл \"копия workbook.xls\" - таблица Excel 97-2003: откройте её и сохраните как .xlsx или CSV", true, true},
      {{archive}, u"Файл \"копия photos.zip\" - архив ZIP, а не таблица", true, true},
      {{cut}, u"Файл \"копия contacts-workbook-cut.xlsx\" повреждён: архив ZIP: ", false, true},
      {{xml2003}, u"Файл \"копия workbook-2003.xml\" - таблица XML 2003: сохраните её как .xlsx или CSV", true, true},
      {{damaged}, u"Файл \"копия damaged-utf8.csv\" не прочитан: текст повреждён (UTF-8), строка ", false, false},
      {{missing}, u"Cannot read file \"" + missing + u"\". ", false, true},
      {{folder}, u"Cannot read file \"" + folder + u"\". It is a folder, not a file", true, true},
      {{excel97, damaged}, u"Перетащите один файл", true, true},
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

// A workbook's run is stopped as every run is: nothing saved, the stop line last.
TEST_F(TableFileTest, AWorkbooksRunStopsOnEsc) {
  const Text path = folder_ + u"большая книга.xlsx";
  {
    std::string rows;
    for (int row = 1; row <= 150000; ++row) {
      rows += "<row r=\"" + std::to_string(row) + "\"><c t=\"s\"><v>" + std::to_string(row % 2) + "</v></c><c><v>" +
              std::to_string(79000000000LL + row) + "</v></c></row>";
    }
    const std::string book = ap::testing::MakeXlsx({{"Клиенты", rows, ""}}, {"Клиент", "phone"});
    const win32::UniqueFile file(CreateFileW(WidePtr(path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), book.data(), static_cast<DWORD>(book.size()), &written, nullptr));
  }
  DropFiles(form().handle(), {path});
  ASSERT_TRUE(form().Running());
  SendMessageW(form().Button3, WM_KEYDOWN, VK_ESCAPE, 0);
  WaitForRun();
  EXPECT_EQ(Log().back(), kRunStoppedLine);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(FilesInFolder().size(), 1u);  // the workbook alone: no result, no temporary file
  ExpectIdle();
}

// Nothing of a file run waits on the window's thread: while the file's disk
// does not answer, the window answers, the controls are as during any run
// (the stop button live) and the log is as it was. Let go, the file is
// converted as any; stopped (Esc) or closed meanwhile, the run ends at once,
// while the disk still holds the read, with its stop line alone and no file;
// closed, the window goes then.
TEST_F(TableFileTest, TheWindowAnswersWhileTheFilesDiskDoesNot) {
  const Text sample = Sample(u"contacts.tsv");
  if (sample.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  const std::string table = FileBytes(sample);
  enum class Then { LetGo, Escape, Close };
  for (const Then then : {Then::LetGo, Then::Escape, Then::Close}) {
    const char* const name = then == Then::LetGo ? "let go" : then == Then::Escape ? "Esc" : "closed";
    opened_.clear();
    form().log().AddLines({u"a line of an earlier run"});
    const StringList before = Log();
    FileOfASlowDisk file(table, 2);
    const HWND frame = form().handle();
    {
      LivenessCheck liveness(frame, form().Memo2);
      DropFiles(frame, {file.path()});
      ASSERT_TRUE(form().Running());
      EXPECT_EQ(WindowText(form().Button3), kStopCaption);
      EXPECT_TRUE(IsWindowEnabled(form().Button3));
      for (const HWND control : {form().Button1, form().Button2, form().RichEdit1, form().CheckBox1}) {
        EXPECT_FALSE(IsWindowEnabled(control));
      }
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
      PumpWhile([&] { return std::chrono::steady_clock::now() < until; });
      EXPECT_TRUE(file.readerWaiting());  // the check is still held by the disk
      EXPECT_EQ(Log(), before);
      switch (then) {
        case Then::LetGo:
          file.LetGo();
          WaitForRun();
          break;
        case Then::Escape:
          SendMessageW(form().Button3, WM_KEYDOWN, VK_ESCAPE, 0);
          WaitForRun();
          break;
        case Then::Close:
          liveness.Finish();  // the window is to go
          SendMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close button
          PumpWhile([&] { return IsWindow(frame) != FALSE; });
          break;
      }
      liveness.Finish();
      EXPECT_EQ(liveness.Failed(), 0) << name;
      EXPECT_GE(liveness.Made(), 10) << name;
    }
    EXPECT_TRUE(errors_.empty()) << Utf8(errors_.empty() ? Text() : errors_[0]);
    if (then != Then::LetGo) {
      EXPECT_TRUE(file.readerWaiting()) << name;  // ended without the disk's answer
      const LineStore& lines = form().log().lines();
      ASSERT_EQ(lines.size(), 1u) << name;
      EXPECT_EQ(form().log().LineText(0), kRunStoppedLine) << name;
      EXPECT_FALSE(std::filesystem::exists(ToPath(ResultPath(tick_)))) << name;
      EXPECT_TRUE(opened_.empty()) << name;
      if (then == Then::Escape) ExpectIdle();
      continue;
    }
    ExpectIdle();
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().front(), u"Файл: " + file.path() + u" (кодировка UTF-8, разделитель: табуляция)");
    EXPECT_EQ(Log().back(), u"Открываем файл");
    EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(Expected(u"contacts.expected.csv")));
    ++tick_;
  }
}

// Files dragged over the window hear its answer before they are let go: yes
// to one file between runs, no during a run, to several files and, once it
// is known, to a folder; what the window said no to is not taken.
TEST_F(TableFileTest, DraggedFilesHearNoDuringARunAndForSeveralFilesOrAFolder) {
  const Text path = Sample(u"contacts.tsv");
  if (path.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  const Text other = Sample(u"contacts-comma.csv");
  for (const auto& [paths, what] : {std::pair(std::vector<Text>{path, other}, "several files"),
                                    std::pair(std::vector<Text>{folder_ + u"таблицы клиентов"}, "a folder")}) {
    const auto [taken, answers] = Drag(paths);
    EXPECT_FALSE(taken) << what;
    ASSERT_FALSE(answers.empty()) << what << ": the window was never asked";
    EXPECT_EQ(answers.back(), DWORD{DROPEFFECT_NONE}) << what;
    EXPECT_FALSE(form().Running()) << what;
  }
  EXPECT_TRUE(errors_.empty());

  {
    FileOfASlowDisk held(FileBytes(path), 2);  // a run that lasts until it is let go
    DropFiles(form().handle(), {held.path()});
    ASSERT_TRUE(form().Running());
    const auto [taken, answers] = Drag({path});
    EXPECT_FALSE(taken);
    EXPECT_TRUE(AllAre(answers, DROPEFFECT_NONE));
    held.LetGo();
    WaitForRun();
    EXPECT_EQ(opened_.size(), 1u);  // the held file's run alone
    ++tick_;
  }

  const auto [taken, answers] = Drag({path});
  EXPECT_TRUE(taken);
  EXPECT_TRUE(AllAre(answers, DROPEFFECT_COPY));
  WaitForRun();
  EXPECT_TRUE(errors_.empty()) << Utf8(errors_.empty() ? Text() : errors_[0]);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), FileBytes(Expected(u"contacts.expected.csv")));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(Log().front(), u"Файл: " + path + u" (кодировка UTF-8, разделитель: табуляция)");
}

// No file is taken while the open dialog is up (a modal dialog disables its
// owner), nor from a source that lets its files be moved or linked but not
// copied: dragged over the window, they hear no and are not taken.
TEST_F(TableFileTest, DraggedFilesHearNoWhileTheOpenDialogIsUpOrWhenTheyMayNotBeCopied) {
  const Text path = Sample(u"contacts.tsv");
  if (path.empty()) GTEST_SKIP() << "the test run gave no sample tables";
  std::pair<bool, std::vector<DWORD>> duringTheDialog;
  form().chooseFile = [&] {
    EnableWindow(form().handle(), FALSE);  // as the dialog does with the window it belongs to
    duringTheDialog = Drag({path});
    EnableWindow(form().handle(), TRUE);
    return Text();  // cancelled
  };
  Click(form().Button3);
  EXPECT_FALSE(duringTheDialog.first);
  EXPECT_TRUE(AllAre(duringTheDialog.second, DROPEFFECT_NONE));
  EXPECT_FALSE(form().Running());

  const auto [taken, answers] = Drag({path}, DROPEFFECT_MOVE | DROPEFFECT_LINK);
  EXPECT_FALSE(taken);
  EXPECT_TRUE(AllAre(answers, DROPEFFECT_NONE));
  EXPECT_FALSE(form().Running());

  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(errors_.empty()) << Utf8(errors_.empty() ? Text() : errors_[0]);
  EXPECT_EQ(FilesInFolder().size(), 1u);  // the folder of the sample, no result
  ExpectIdle();
}

}  // namespace
}  // namespace ap::ui::testing
