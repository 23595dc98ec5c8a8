// Runs the processing command with its long steps on a thread of their own,
// so that the window's thread keeps its message loop running: the window
// repaints, moves and answers at every moment of a run. The run's thread
// touches no window: it hands the log's lines over through a slot and its
// progress through atomics, which this object's timer brings to the
// window ten times a second, and posts its end to this object's window. The
// steps that follow on the window's thread (the log's closing lines, Notepad)
// are taken there.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "log_view.h"
#include "platform/win32_handles.h"
#include "processing_command.h"
#include "window_object.h"

namespace ap::ui {

// The last line of the log of a run that was stopped.
inline constexpr char16_t kRunStoppedLine[] = u"Обработка остановлена: файл не сохранен";

class ProcessingRunner {
 public:
  // Creates the (message-only) window that the run's news arrive at.
  ProcessingRunner();
  // A run still going is stopped and waited for; nothing of it is shown.
  ~ProcessingRunner();
  ProcessingRunner(const ProcessingRunner&) = delete;
  ProcessingRunner& operator=(const ProcessingRunner&) = delete;

  static constexpr const wchar_t* kClassName = L"AudiencePrepRun";

  // Set by the owner, called on the window's thread. `progress`: how far the
  // run is, about ten times a second and once more as it ends. `ended`: the
  // run is over, its last step done; `error` is what ended it, if anything.
  // The owner puts the window back as it was before the run, then shows the
  // error through its event dispatch.
  std::function<void(RunProgress progress)> progress;
  std::function<void(std::exception_ptr error)> ended;

  bool Running() const { return run_ != nullptr; }

  // Starts the run; once its table is open, the log is cleared and the run's
  // lines go into it. Throws when no thread can be had, and there is no run then.
  void Start(ProcessingCommand command, LogView& log);

  // Asks the run to stop; false when it changes nothing (no run, a stop
  // asked already, or the file is being named). The run ends a little
  // later, with the log's last line kRunStoppedLine.
  bool Stop();

 private:
  class LogFeed;
  struct Run;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnTick();
  void OnRunEnded();
  void TakeLog(Run& run, bool all) noexcept;
  static void ClearLogOnce(Run& run);
  void Finish(Run& run);
  HWND handle() const { return window_.get(); }

  std::unique_ptr<Run> run_;  // while a run is going
  std::thread thread_;        // the run's
  // Last, so that they go first: the window and its messages leave before
  // anything else of the runner does.
  win32::OwnedWindow window_;
  const WindowObjectLife life_{this};
};

}  // namespace ap::ui
