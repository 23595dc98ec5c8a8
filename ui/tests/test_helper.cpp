// A second process for the window tests: holds the clipboard open, offers text
// on it, or reports where it runs from.
//   ui_test_helper hold-clipboard READY_EVENT RELEASE_EVENT
//   ui_test_helper offer-text FILE        (UTF-8 text; also offers a rich-text copy)
//   ui_test_helper print-folder FILE      (writes ExecutableFolder() as UTF-8)
//   ui_test_helper read-log FILE          (writes the log area of the running TForm1 as UTF-8)
//   ui_test_helper save-clipboard FILE    (writes the clipboard's Unicode text as UTF-8, as a program reads it)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/utf8.h"
#include "ui/app_error.h"
#include "ui/result_file_io.h"
#include "ui/uMain.h"
#include "ui/wide_text.h"
#include "platform/win32_handles.h"

namespace {

using namespace ap;
using namespace ap::ui;

HWND MakeWindow() {
  return CreateWindowExW(0, L"STATIC", L"ui_test_helper", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

std::string ReadFileBytes(const wchar_t* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void SetData(UINT format, const void* data, std::size_t size) {
  win32::GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, size));
  {
    const win32::GlobalLockGuard lock(block.get());
    std::memcpy(lock.data(), data, size);
  }
  if (SetClipboardData(format, block.get())) block.release();
}

int HoldClipboard(const wchar_t* ready, const wchar_t* release) {
  const HWND window = MakeWindow();
  const win32::UniqueHandle readyEvent(OpenEventW(EVENT_MODIFY_STATE, FALSE, ready));
  const win32::UniqueHandle releaseEvent(OpenEventW(SYNCHRONIZE, FALSE, release));
  if (!readyEvent || !releaseEvent) return 2;
  const win32::ClipboardSession clipboard(window);
  if (!clipboard.open()) return 3;
  SetEvent(readyEvent.get());
  WaitForSingleObject(releaseEvent.get(), 60000);
  return 0;
}

int OfferText(const wchar_t* file) {
  const Text text = FromUtf8(ReadFileBytes(file));
  const HWND window = MakeWindow();
  {
    const win32::ClipboardSession clipboard(window);
    if (!clipboard.open()) return 3;
    EmptyClipboard();
    SetData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    const std::string rtf = "{\\rtf1\\ansi {\\b bold} text}";
    SetData(RegisterClipboardFormatW(L"Rich Text Format"), rtf.c_str(), rtf.size() + 1);
  }
  // The data stays available to others only while its owner lives.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

int PrintFolder(const wchar_t* file) {
  std::ofstream(file, std::ios::binary) << ToUtf8(ExecutableFolder());
  return 0;
}

int ReadLog(const wchar_t* file) {
  const HWND form = FindWindowW(L"TForm1", nullptr);
  if (form == nullptr) return 3;
  HWND log = nullptr;
  EnumChildWindows(
      form,
      [](HWND child, LPARAM found) -> BOOL {
        wchar_t name[32];
        GetClassNameW(child, name, 32);
        if (std::wstring(name) != LogView::kClassName) return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&log));
  if (log == nullptr) return 4;
  const auto length = static_cast<std::size_t>(SendMessageW(log, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  text.resize(static_cast<std::size_t>(SendMessageW(log, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()))));
  std::ofstream(file, std::ios::binary) << ToUtf8(AsText(text));
  return 0;
}

int SaveClipboard(const wchar_t* file) {
  try {
    std::ofstream(file, std::ios::binary) << ToUtf8(ReadClipboardText(MakeWindow()));
    return 0;
  } catch (const AppError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 3;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 1 ? argv[1] : L"";
  if (mode == L"hold-clipboard" && argc == 4) return HoldClipboard(argv[2], argv[3]);
  if (mode == L"offer-text" && argc == 3) return OfferText(argv[2]);
  if (mode == L"print-folder" && argc == 3) return PrintFolder(argv[2]);
  if (mode == L"read-log" && argc == 3) return ReadLog(argv[2]);
  if (mode == L"save-clipboard" && argc == 3) return SaveClipboard(argv[2]);
  std::fputs("usage: ui_test_helper hold-clipboard READY RELEASE | offer-text FILE | print-folder FILE | read-log FILE | save-clipboard FILE\n", stderr);
  return 2;
}
