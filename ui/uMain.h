// The main window: the input area, the two buttons that run a conversion, the
// instructions, and the log.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/text.h"
#include "form.h"
#include "hashing/system_sha256.h"
#include "log_view.h"
#include "processing_command.h"

namespace ap::ui {

// Set while a conversion started by Button2 runs, as a record of where its
// input comes from; the run itself is told its input source.
extern bool FromClipboard;

// The clipboard's Unicode text up to its first null, or empty when it holds
// none. Throws AppError when the clipboard cannot be opened.
Text ReadClipboardText(HWND owner);
// Empties the clipboard and puts the text on it as its only format.
void WriteClipboardText(HWND owner, TextView text);

Text ApplicationTitle();

// The most characters that a paste into the input area takes: beyond them
// the rich-edit control would take many seconds and gigabytes (the clipboard
// button converts a table of any size).
inline constexpr std::size_t kMaxPasteCharacters = 2'000'000;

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
  HWND CheckBox1 = nullptr;  // hash phones and e-mails

  void Button1Click(HWND sender);
  void FormShow(HWND sender);
  void Memo2KeyDown(HWND sender, WORD& key, ShiftState shift);
  void RichEdit1Click(HWND sender);
  void RichEdit1Change(HWND sender);
  void RichEdit1KeyPress(HWND sender, wchar_t& key);
  void RichEdit1KeyDown(HWND sender, WORD& key, ShiftState shift);
  void Button2Click(HWND sender);

  ResultFilePlace resultFilePlace;
  LogView& log() { return log_; }  // the lines of Memo2

 protected:
  void OnShow() override { FormShow(handle()); }

 private:
  enum class InputSource { InputArea, Clipboard };
  void Process(InputSource source);
  const Sha256& Hasher();

  LogView log_;
  std::optional<SystemSha256> sha256_;  // opened at the first hashed run
  DWORD plainTextSequence_ = 0;          // the clipboard's sequence number once a key left it plain text
};

// The one window of the program, while it runs.
extern TForm1* Form1;

// The sample table that the input area holds at start.
Text InitialInputText();

}  // namespace ap::ui
