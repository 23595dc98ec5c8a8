// The main window: the input area, the two buttons that run a conversion, the
// instructions, and the log.
#pragma once

#include <windows.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "core/text.h"
#include "form.h"
#include "hashing/system_sha256.h"
#include "log_view.h"
#include "processing_command.h"
#include "processing_runner.h"

namespace ap::ui {

// Set while a conversion started by Button2 runs, as a record of where its
// input comes from; the run itself is told its input source.
extern bool FromClipboard;

// What the button that started a run reads while the run lasts: a click on
// it stops the run, as Esc does.
inline constexpr char16_t kStopCaption[] = u"Остановить";

// The clipboard's Unicode text up to its first null, or empty when it holds
// none. Throws AppError when the clipboard cannot be opened. `handOver`, when
// given, is told how long the system took to hand the data over from the
// program that offered it (GetClipboardData): under Wine that varies by a
// second from run to run, and the window benchmark leaves it out.
Text ReadClipboardText(HWND owner, std::chrono::steady_clock::duration* handOver = nullptr);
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
  HWND ProgressBar1 = nullptr;  // how far a run is; hidden between runs
  HWND Button3 = nullptr;       // opens a table file

  // The positions of ProgressBar1: the share of the input converted.
  static constexpr int kProgressRange = 1000;
  // A click on the stop button this soon after the run's start is the
  // second half of the double click that started it, and is passed over.
  static constexpr std::chrono::milliseconds kStopClickDelay{300};

  void Button1Click(HWND sender);
  void FormShow(HWND sender);
  void Memo2KeyDown(HWND sender, WORD& key, ShiftState shift);
  void RichEdit1Click(HWND sender);
  void RichEdit1Change(HWND sender);
  void RichEdit1KeyPress(HWND sender, wchar_t& key);
  void RichEdit1KeyDown(HWND sender, WORD& key, ShiftState shift);
  void Button2Click(HWND sender);
  void FormKeyDown(HWND sender, WORD& key, ShiftState shift);
  void Button3Click(HWND sender);
  void FormDropFiles(HWND sender, const std::vector<Text>& paths);

  // Converts a table file, as a drop of it does: the files named on the
  // command line, or dropped on the window. Refuses several at once. An
  // error is shown as every handler's is.
  void OpenFiles(const std::vector<Text>& paths);

  // Asks the user for a table file (the open dialog); empty when none was chosen.
  std::function<Text()> chooseFile;
  // Reads the clipboard for Button2, on the run's thread.
  std::function<Text()> readClipboard = [] { return ReadClipboardText(nullptr); };

  // Whether a drop of the files would start a run now; `folder` when one is
  // known to be a folder. While files are dragged over the window, the cursor
  // says so.
  bool TakesFiles(const std::vector<Text>& paths, bool folder) const;

  // Whether a run is going, from its start to its last step.
  bool Running() const { return runner_.Running(); }

  ResultFilePlace resultFilePlace;
  LogView& log() { return log_; }  // the lines of Memo2

 protected:
  void OnShow() override { FormShow(handle()); }
  void OnKeyPreview(WORD& key, ShiftState shift) override { FormKeyDown(handle(), key, shift); }
  bool OnCloseQuery() override;
  void OnFilesDropped(const std::vector<Text>& paths) override { FormDropFiles(handle(), paths); }
  bool OnFilesWelcome(const std::vector<Text>& paths, bool folder) override { return TakesFiles(paths, folder); }

 private:
  // Whether the window takes files at all now.
  bool TakesFilesNow() const;

  // What a run changed in the window, to be put back when it ends.
  struct RunState {
    HWND stopButton = nullptr;
    Text buttonCaption;
    std::chrono::steady_clock::time_point started;
  };

  // Starts a run of the table; `stopButton` reads kStopCaption meanwhile.
  void StartRun(TableSource source, HWND stopButton);
  void StopClick(HWND sender);
  void ShowRunning(HWND stopButton);
  void ShowIdle() noexcept;
  void ShowProgress(RunProgress progress);
  void RunEnded(std::exception_ptr error);
  std::array<HWND, 5> ControlsIdleOnly() const;  // disabled while a run lasts
  const Sha256& Hasher();

  LogView log_;
  std::optional<SystemSha256> sha256_;  // opened at the first hashed run
  DWORD plainTextSequence_ = 0;          // the clipboard's sequence number once a key left it plain text
  RunState runState_;
  bool closeWhenEnded_ = false;  // the user closed the window during a run
  // Last: a run still going when the window goes is stopped and waited for
  // before the log and the hasher that it uses go.
  ProcessingRunner runner_;
};

// The one window of the program, while it runs.
extern TForm1* Form1;

// The sample table that the input area holds at start.
Text InitialInputText();

}  // namespace ap::ui
