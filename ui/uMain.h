// The main window: the input area, the two buttons that run a conversion, the
// instructions, and the log.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "core/text.h"
#include "form.h"
#include "result_file_io.h"

namespace ap::ui {

// Set while a conversion started by Button2 runs: the input then comes from the clipboard.
extern bool FromClipboard;

// The clipboard's Unicode text up to its first null, or empty when it holds
// none. Throws AppError when the clipboard cannot be opened.
Text ReadClipboardText(HWND owner);
// Empties the clipboard and puts the text on it as its only format.
void WriteClipboardText(HWND owner, TextView text);

Text ApplicationTitle();

// Where a run saves and opens its result; tests point these elsewhere.
struct ResultFilePlace {
  std::function<Text()> folder = ExecutableFolder;
  std::function<std::uint32_t()> tickCount = [] { return static_cast<std::uint32_t>(GetTickCount()); };
  std::function<void(const Text& path)> open = OpenResultFile;
};

class TForm1 : public Form {
 public:
  TForm1();

  HWND Label1 = nullptr;
  HWND Label4 = nullptr;
  HWND Label5 = nullptr;
  HWND Button1 = nullptr;
  HWND Memo2 = nullptr;
  HWND Label6 = nullptr;
  HWND RichEdit1 = nullptr;
  HWND Button2 = nullptr;
  HWND Label2 = nullptr;

  void Button1Click(HWND sender);
  void FormShow(HWND sender);
  void Memo2KeyDown(HWND sender, WORD& key, ShiftState shift);
  void RichEdit1Click(HWND sender);
  void RichEdit1Change(HWND sender);
  void RichEdit1KeyPress(HWND sender, wchar_t& key);
  void RichEdit1KeyDown(HWND sender, WORD& key, ShiftState shift);
  void Button2Click(HWND sender);

  ResultFilePlace resultFilePlace;

 protected:
  void OnShow() override { FormShow(handle()); }
};

// The one window of the program, while it runs.
extern TForm1* Form1;

// The sample table that the input area holds at start.
Text InitialInputText();

}  // namespace ap::ui
