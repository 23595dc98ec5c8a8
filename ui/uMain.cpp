#include "uMain.h"

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "app_error.h"
#include "core/scope_exit.h"
#include "core/text_format.h"
#include "core/text_split.h"
#include "table_file_source.h"
#include "text_controls.h"
#include "wide_text.h"
#include "platform/win32_handles.h"

namespace ap::ui {

bool FromClipboard = false;
TForm1* Form1 = nullptr;

namespace {

const FontSpec kFormFont = {L"Tahoma", 11, false, DEFAULT_CHARSET};
const FontSpec kButtonFont = {L"Tahoma", 13, true, DEFAULT_CHARSET};
const FontSpec kInputFont = {L"Tahoma", 11, false, RUSSIAN_CHARSET};

constexpr int kClientWidth = 763;
constexpr int kClientHeight = 558;
constexpr unsigned kLeftTop = kAnchorLeft | kAnchorTop;
constexpr unsigned kLeftBottom = kAnchorLeft | kAnchorBottom;

AppError ClipboardError(DWORD error) { return AppError(u"Cannot open clipboard: " + SystemErrorText(error)); }

}  // namespace

Text ApplicationTitle() {
  return u"Обработчик таблиц со списками e-mail и телефонов для загрузки в audience.yandex.ru";
}

Text InitialInputText() {
  return u"ИНН\tphone\temail\r\n"
         u"7700000001\t+7 (900) 000-00-01, +7 (900) 000-00-02\t\r\n"
         u"7700000002\t+7 (900) 000-00-03\t\r\n"
         u"7700000003\t+7 (4012) 00-00-04, +7 (900) 000-00-05, +7 (900) 000-00-06\t\r\n"
         u"7700000004\t00-00-07, +7 (900) 000-00-08\t\r\n"
         u"7700000005\t000-00-09\t\r\n"
         u"7700000006\t00-00-10, +7 (900) 000-00-11, +7 (900) 000-00-12\t"
         u"ivanov@example.ru, petrova@example.com, sidorov@example.ru, info@example.org, sales@example.net\r\n"
         u"7700000007\t\tanna@example.ru, boris@example.com";
}

Text ReadClipboardText(HWND owner, std::chrono::steady_clock::duration* handOver) {
  Text text;
  {
    const win32::ClipboardSession clipboard(owner);
    if (!clipboard.open()) throw ClipboardError(clipboard.error());
    const auto asked = std::chrono::steady_clock::now();
    const HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (handOver != nullptr) *handOver = std::chrono::steady_clock::now() - asked;
    if (data == nullptr) return {};
    const win32::GlobalLockGuard lock(data);
    if (lock.data() == nullptr) return {};
    // The block copied in one move, no further than its end (another program
    // may have left out the null); the clipboard is free again at once.
    text.assign(static_cast<const char16_t*>(lock.data()), lock.size() / sizeof(char16_t));
  }
  text.resize(BeforeFirstNul(text).size());
  return text;
}

void WriteClipboardText(HWND owner, TextView text) {
  const win32::ClipboardSession clipboard(owner);
  if (!clipboard.open()) throw ClipboardError(clipboard.error());
  const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
  win32::GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes));
  if (!block) throw std::bad_alloc();
  {
    const win32::GlobalLockGuard lock(block.get());
    if (lock.data() == nullptr) throw std::bad_alloc();
    std::memcpy(lock.data(), text.data(), text.size() * sizeof(char16_t));
    static_cast<char16_t*>(lock.data())[text.size()] = 0;
  }
  EmptyClipboard();
  if (SetClipboardData(CF_UNICODETEXT, block.get()) == nullptr) throw AppError(u"Out of system resources");
  block.release();  // the clipboard owns it now
}

TForm1::TForm1() {
  const HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON");
  CreateFrame(L"TForm1", ApplicationTitle(), kClientWidth, kClientHeight, kFormFont, icon);

  // In the order of creation, which is also the tab order of the focusable ones.
  Label1 = CreateControl({ControlKind::Label, {8, 8, 506, 13}, kLeftTop,
                          u"Скопируйте в Экселе таблицу с телефонами и почтами, колонки могут находиться в любом месте.",
                          nullptr, {}});
  Label4 = CreateControl({ControlKind::Label, {8, 323, 739, 13}, kLeftBottom,
                          u"Нажмите <Обработать таблицу...>, чтобы программа переработала таблицу, оставив по одному "
                          u"значению почты/телефона в каждой строке. ",
                          nullptr, {}});
  Label5 = CreateControl({ControlKind::Label, {8, 342, 640, 13}, kLeftBottom,
                          u"Колонки телефонов и email находятся по заголовкам (phone, email, Телефон, E-mail…); "
                          u"файл можно перетащить в окно.",
                          nullptr, {}});
  Label6 = CreateControl({ControlKind::Label, {8, 409, 24, 13}, kLeftBottom, u"Логи", nullptr, {}});
  Label2 = CreateControl({ControlKind::Label, {8, 27, 694, 13}, kLeftTop,
                          u"Вставьте в окно программы и нажмите \"Обработать таблицу из окна выше\" или не вставляйте в "
                          u"окно и нажмите \"... из буфера обмена\"",
                          nullptr, {}});
  Button1 = CreateControl({ControlKind::Button, {64, 361, 249, 41}, kLeftBottom, u"Обработать таблицу из окна выше",
                           &kButtonFont, {.click = [this] { Button1Click(Button1); }}});
  Memo2 = CreateControl({ControlKind::Log, {8, 427, 747, 130}, kLeftBottom | kAnchorRight, u"", nullptr,
                         {.keyDown = [this](WORD& key, ShiftState shift) { Memo2KeyDown(Memo2, key, shift); }},
                         &log_});
  log_.copyText = [this](TextView text) { WriteClipboardText(handle(), text); };
  log_.runCommand = [this](const std::function<void()>& command, ErrorReport when) { Dispatch(command, when); };
  RichEdit1 = CreateControl(
      {ControlKind::RichEdit, {8, 46, 747, 271}, kLeftTop | kAnchorRight | kAnchorBottom, InitialInputText(),
       &kInputFont,
       {.keyDown = [this](WORD& key, ShiftState shift) { RichEdit1KeyDown(RichEdit1, key, shift); },
        .keyPress = [this](wchar_t& key) { RichEdit1KeyPress(RichEdit1, key); },
        .click = [this] { RichEdit1Click(RichEdit1); },
        .change = [this] { RichEdit1Change(RichEdit1); }}});
  Button2 = CreateControl({ControlKind::Button, {416, 361, 293, 41}, kLeftBottom,
                           u"Обработать таблицу из буфера обмена", &kButtonFont,
                           {.click = [this] { Button2Click(Button2); }}});
  // In the strip beside the log's caption, at the log's right edge, moving with it.
  CheckBox1 = CreateControl({ControlKind::CheckBox, {515, 408, 240, 17}, kAnchorRight | kAnchorBottom,
                             u"Хешировать телефоны и email (SHA-256)", nullptr, {}});
  // In the rest of that strip, between the caption and the check box, growing with the window.
  ProgressBar1 = CreateControl({ControlKind::ProgressBar, {40, 409, 467, 15}, kLeftBottom | kAnchorRight, u"", nullptr, {}});
  SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, kProgressRange);
  // Between the two buttons, and the last in the tab order.
  Button3 = CreateControl({ControlKind::Button, {319, 361, 91, 41}, kLeftBottom, u"Открыть файл…", nullptr,
                           {.click = [this] { Button3Click(Button3); }}});
  chooseFile = [this] { return ChooseTableFile(handle()); };
  AcceptFiles();
  runner_.progress = [this](RunProgress progress) { ShowProgress(progress); };
  runner_.ended = [this](std::exception_ptr error) { RunEnded(std::move(error)); };
}

void TForm1::FormShow(HWND) {
  FromClipboard = false;
  SendMessageW(RichEdit1, EM_LIMITTEXT, 0x7FFFFFFF, 0);
  SendMessageW(RichEdit1, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);  // rich edit honours large limits only through this one
  log_.AddLines({u"Спасибо, что пользуетесь программой от сервиса AudiencePrep!"});
}

void TForm1::Button1Click(HWND sender) {
  if (Running()) return StopClick(sender);
  StartRun(TextSource(RichEditText(RichEdit1)), Button1);  // the input area is read here, on its own thread
}

void TForm1::Button2Click(HWND sender) {
  if (Running()) return StopClick(sender);
  FromClipboard = true;
  ScopeExit clearFlag([] { FromClipboard = false; });
  // Read on the run's thread: a large table takes seconds to come over from
  // the program that offers it. Reading needs no window (OpenClipboard with
  // none ties the clipboard to that thread), and with no window of its own
  // the thread has no messages to handle meanwhile.
  StartRun(TextSource(readClipboard), Button2);
  clearFlag.Release();  // cleared as the run ends
}

void TForm1::Button3Click(HWND sender) {
  if (Running()) return StopClick(sender);
  const Text path = chooseFile();
  if (!path.empty()) StartRun(FileSource(path), Button3);
}

// None while a run lasts, nor while a modal dialog (the open dialog) keeps
// the window disabled. (The window keeps taking drops and says no to them:
// turning drops off and on, run after run, costs Wine a handle.)
bool TForm1::TakesFilesNow() const { return !Running() && IsWindowEnabled(handle()); }

// One file, no folder.
bool TForm1::TakesFiles(const std::vector<Text>& paths, bool folder) const {
  return TakesFilesNow() && paths.size() == 1 && !folder;
}

void TForm1::FormDropFiles(HWND, const std::vector<Text>& paths) {
  if (!TakesFilesNow()) return;  // files are no input now
  if (!TakesFiles(paths, false)) throw AppError(u"Перетащите один файл");
  StartRun(FileSource(paths[0]), Button3);
}

void TForm1::OpenFiles(const std::vector<Text>& paths) {
  Dispatch([&] { FormDropFiles(handle(), paths); });
}

void TForm1::StartRun(TableSource source, HWND stopButton) {
  if (Running()) return;  // one run at a time, however a second one was asked for
  const bool hash = SendMessageW(CheckBox1, BM_GETCHECK, 0, 0) == BST_CHECKED;  // as the run starts
  ProcessingCommand command{.source = std::move(source), .place = resultFilePlace, .hash = hash ? &Hasher() : nullptr};
  ShowRunning(stopButton);
  ScopeExit notStarted([this] { ShowIdle(); });
  runner_.Start(std::move(command), log_);
  notStarted.Release();
}

const Sha256& TForm1::Hasher() {
  if (!sha256_) sha256_.emplace();
  return *sha256_;
}

std::array<HWND, 5> TForm1::ControlsIdleOnly() const { return {Button1, Button2, RichEdit1, CheckBox1, Button3}; }

void TForm1::ShowRunning(HWND stopButton) {
  runState_ = {stopButton, WindowText(stopButton), std::chrono::steady_clock::now()};
  const auto idleOnly = ControlsIdleOnly();
  // Keys (Esc) go on to the stop button, not to a control that cannot take them now.
  if (std::find(idleOnly.begin(), idleOnly.end(), GetFocus()) != idleOnly.end()) SetFocus(stopButton);
  for (const HWND control : idleOnly) {
    if (control != stopButton) EnableWindow(control, FALSE);
  }
  SetWindowTextW(stopButton, WidePtr(kStopCaption));
  SendMessageW(ProgressBar1, PBM_SETPOS, 0, 0);
  ShowProgress({});
  ShowWindow(ProgressBar1, SW_SHOWNA);
}

void TForm1::ShowIdle() noexcept {
  for (const HWND control : ControlsIdleOnly()) EnableWindow(control, TRUE);
  if (runState_.stopButton != nullptr) SetWindowTextW(runState_.stopButton, WidePtr(runState_.buttonCaption));
  ShowWindow(ProgressBar1, SW_HIDE);
  FromClipboard = false;
  runState_.stopButton = nullptr;
}

// A marquee while the share converted is not known (the input is being read).
void TForm1::ShowProgress(RunProgress progress) {
  const bool known = progress.total != 0;
  const LONG_PTR style = GetWindowLongPtrW(ProgressBar1, GWL_STYLE);
  const bool marquee = (style & PBS_MARQUEE) != 0;
  if (!known && !marquee) {
    SetWindowLongPtrW(ProgressBar1, GWL_STYLE, style | PBS_MARQUEE);
    SendMessageW(ProgressBar1, PBM_SETMARQUEE, TRUE, 0);
  }
  if (known && marquee) {
    SendMessageW(ProgressBar1, PBM_SETMARQUEE, FALSE, 0);
    SetWindowLongPtrW(ProgressBar1, GWL_STYLE, style & ~PBS_MARQUEE);
  }
  if (known) {
    const std::uint64_t share = std::min(progress.done, progress.total) * kProgressRange / progress.total;
    SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(share), 0);
  }
}

// The window as before the run, then the run's error, then the close that
// came during the run.
void TForm1::RunEnded(std::exception_ptr error) {
  ShowIdle();
  if (error) Dispatch([&error] { std::rethrow_exception(error); });
  if (std::exchange(closeWhenEnded_, false)) PostMessageW(handle(), WM_CLOSE, 0, 0);
}

// The stop button's click; a click on the start's heels is the start's double click.
void TForm1::StopClick(HWND sender) {
  if (sender != runState_.stopButton) return;
  if (std::chrono::steady_clock::now() - runState_.started < kStopClickDelay) return;
  runner_.Stop();
}

void TForm1::FormKeyDown(HWND, WORD& key, ShiftState) {
  if (key != VK_ESCAPE || !Running()) return;
  runner_.Stop();
  key = 0;
}

// Closed during a run, the window stops the run and closes once it has ended.
bool TForm1::OnCloseQuery() {
  if (!Running()) return true;
  closeWhenEnded_ = true;
  runner_.Stop();
  return false;
}

void TForm1::Memo2KeyDown(HWND, WORD& key, ShiftState shift) {
  if (key == 'A' && shift.ctrl) log_.SelectAll();
}

void TForm1::RichEdit1Click(HWND) { SelectAll(RichEdit1); }

void TForm1::RichEdit1Change(HWND) {}

void TForm1::RichEdit1KeyPress(HWND, wchar_t&) {}

// Every key, before the input area sees it: a paste then inserts plain text
// only. While this window owns the clipboard it holds our plain text already
// and is left alone: an arrow key costs nothing, whatever the clipboard's
// size. A paste of a table too large for the input area is refused; the
// error keeps the key from the input area, which stays as it was. A paste is
// made here, by stream: Wine's rich edit, pasting a large text itself, reads
// the CR and LF of a line break that falls between two of its pieces as two
// breaks, and a stray empty line would shift the rows' numbers.
void TForm1::RichEdit1KeyDown(HWND, WORD& key, ShiftState shift) {
  const bool paste = (key == 'V' && shift.ctrl && !shift.alt) || (key == VK_INSERT && shift.shift && !shift.ctrl);
  // The clipboard holds what this handler left there, plain text alone, as
  // long as its sequence number has not moved on.
  const bool ours = plainTextSequence_ != 0 && GetClipboardSequenceNumber() == plainTextSequence_;
  if (ours && !paste) return;
  const Text text = ReadClipboardText(handle());
  if (paste && text.size() > kMaxPasteCharacters) {
    throw AppError(Concat(u"Таблица в буфере обмена слишком велика, чтобы вставить её в окно программы: символов: ",
                          text.size(), u", строк: ", CountLines(text), u". В окно можно вставить не больше ",
                          kMaxPasteCharacters, u" символов. Нажмите \"Обработать таблицу из буфера обмена\": "
                          u"эта кнопка обрабатывает таблицу любого размера"));
  }
  if (!ours) {
    WriteClipboardText(handle(), text);
    plainTextSequence_ = GetClipboardSequenceNumber();
  }
  if (paste) {
    StreamIntoRichEdit(RichEdit1, text, true);
    key = 0;  // pasted: the input area is not to paste again
  }
}

}  // namespace ap::ui
