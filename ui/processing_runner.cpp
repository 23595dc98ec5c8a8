#include "processing_runner.h"

#include <atomic>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/line_store.h"
#include "core/scope_exit.h"
#include "platform/native_file.h"
#include "wide_text.h"

namespace ap::ui {

namespace {

constexpr UINT kRunEnded = WM_APP + 1;  // posted by the run's thread as its last act
constexpr UINT kRunBegun = WM_APP + 2;  // posted by the run's thread once its table is open
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 100;
// Between two cancels of a table's opening that a stop came to, as the window goes.
constexpr DWORD kCancelPauseMilliseconds = 20;

}  // namespace

// The log's lines on their way from the run's thread to the window's. The
// run splits its bytes into lines itself, so that the window's thread only
// takes the lines over (LineStore::Append) and stays free for its messages.
// They pass through one slot without a lock: the run fills it when the window
// has emptied it, and gathers its lines meanwhile; the window empties it at
// each tick, and takes the last lines once the run's thread has ended.
class ProcessingRunner::LogFeed final : public ByteSink {
 public:
  ~LogFeed() { delete slot_.load(); }

  // On the run's thread.
  void Write(std::string_view bytes) override {
    if (closed_.load()) return;
    gathered_.Write(bytes);
    if (slot_.load() == nullptr) slot_.store(new LineStore(std::exchange(gathered_, LineStore())));
  }

  // On the window's thread: adds the lines in the slot to `store`.
  void TakeInto(LineStore& store) {
    const std::unique_ptr<LineStore> lines(slot_.exchange(nullptr));
    if (lines) store.Append(std::move(*lines));
  }
  // On the window's thread, once the run's thread has ended: all the rest.
  void TakeRestInto(LineStore& store) {
    TakeInto(store);
    store.Append(std::move(gathered_));
  }

  // What comes from now on is dropped.
  void Close() { closed_.store(true); }

 private:
  LineStore gathered_;                    // the run's thread's
  std::atomic<LineStore*> slot_ = nullptr;  // filled by the run, emptied by the window
  std::atomic<bool> closed_ = false;
};

struct ProcessingRunner::Run {
  Run(ProcessingCommand what, LogView& into, HWND window)
      : command(std::move(what)), log(into), timer(std::in_place, window, kTickTimer, kTickMilliseconds) {
    control.begun = [window] { PostMessageW(window, kRunBegun, 0, 0); };
  }

  // The run's thread: nothing leaves it but its outcome and one posted message.
  void Work(HWND window) noexcept {
    try {
      saved = ConvertToResultFile(command, feed, control);
    } catch (const ConversionStopped&) {
      stopped = true;
    } catch (...) {
      error = std::current_exception();
    }
    finished.store(true);
    PostMessageW(window, kRunEnded, 0, 0);
  }

  const ProcessingCommand command;
  LogView& log;
  bool logCleared = false;  // for this run, once it began (or was stopped)
  RunControl control;
  LogFeed feed;
  std::optional<win32::WindowTimer> timer;
  // The outcome: written by the run's thread before `finished`, read once it is joined.
  std::atomic<bool> finished = false;
  std::optional<SavedFile> saved;
  bool stopped = false;
  std::exception_ptr error;
  // The window's thread could not take the log (memory ran out): the run is
  // stopped, and ends with this error.
  std::exception_ptr logError;
};

namespace {

const wchar_t* RunnerWindowClass(WNDPROC procedure) {
  static const wchar_t* const name = [procedure] {
    WNDCLASSEXW windowClass = {sizeof windowClass};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = ProcessingRunner::kClassName;
    if (!RegisterClassExW(&windowClass)) throw AppError(SystemErrorText(GetLastError()));
    return windowClass.lpszClassName;
  }();
  return name;
}

}  // namespace

ProcessingRunner::ProcessingRunner() {
  // A message-only window: never shown, it only takes the run's messages.
  CreateWindowExW(0, RunnerWindowClass(WindowProc), nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                  GetModuleHandleW(nullptr), this);
  if (handle() == nullptr) throw AppError(SystemErrorText(GetLastError()));
}

ProcessingRunner::~ProcessingRunner() {
  if (!run_) return;
  run_->control.RequestStop();
  while (!run_->finished.load() && run_->control.CancelOpening()) Sleep(kCancelPauseMilliseconds);
  if (thread_.joinable()) thread_.join();
  run_.reset();
}

LRESULT CALLBACK ProcessingRunner::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return DeliverToObject(window, message, wParam, lParam, &ProcessingRunner::window_, &ProcessingRunner::HandleMessage);
}

LRESULT ProcessingRunner::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: OnTick(); return 0;
    case kRunEnded: OnRunEnded(); return 0;
    case kRunBegun: if (run_) TakeLog(*run_, false); return 0;
  }
  return DefWindowProcW(handle(), message, wParam, lParam);
}

void ProcessingRunner::Start(ProcessingCommand command, LogView& log) {
  if (run_) return;
  auto run = std::make_unique<Run>(std::move(command), log, handle());
  thread_ = std::thread([run = run.get(), window = handle()] { run->Work(window); });
  run_ = std::move(run);
}

bool ProcessingRunner::Stop() { return run_ != nullptr && run_->control.RequestStop(); }

void ProcessingRunner::OnTick() {
  if (!run_) return;
  if (run_->finished.load()) return OnRunEnded();  // should its message have been lost
  run_->control.CancelOpening();  // once more, should the stop have come before the opening's wait
  TakeLog(*run_, false);
  if (progress) progress(run_->control.Progress());
}

// The log is cleared once the run has begun: a table refused as it is opened
// leaves the log as it was.
void ProcessingRunner::ClearLogOnce(Run& run) {
  if (std::exchange(run.logCleared, true)) return;
  run.log.Clear();
}

// The lines written so far come into the log area, cleared for them first;
// `all` of them once the run's thread has ended. When memory runs out for
// them, the run is stopped and ends with that error.
void ProcessingRunner::TakeLog(Run& run, bool all) noexcept {
  if (run.logError || !run.control.Begun()) return;
  ClearLogOnce(run);
  const std::size_t before = run.log.lines().size();
  try {
    all ? run.feed.TakeRestInto(run.log.lines()) : run.feed.TakeInto(run.log.lines());
  } catch (...) {
    run.logError = std::current_exception();
    run.feed.Close();
    run.control.RequestStop();
  }
  run.log.LinesAdded(before);
}

void ProcessingRunner::OnRunEnded() {
  // Once per run: a tick, or a modal loop of the steps below, may come here again.
  if (!run_ || !run_->finished.load() || !thread_.joinable()) return;
  thread_.join();  // at once: the thread posted its end as its last act
  run_->timer.reset();
  // The run counts as going until its last step is done: Notepad's start may
  // handle messages, a click among them.
  std::exception_ptr error;
  try {
    Finish(*run_);
  } catch (...) {
    error = std::current_exception();  // the owner shows it, once the window is as before
  }
  run_.reset();
  if (ended) ended(error);
}

// The steps on the window's thread, after the run's own: the rest of the
// log, then its closing lines and Notepad, or the stop's line; or the run's
// error goes on.
void ProcessingRunner::Finish(Run& run) {
  const ScopeExit showEnd([&run] { run.log.ShowEnd(); });
  TakeLog(run, true);
  if (progress) progress(run.control.Progress());
  if (run.logError) {
    // The log could not take its lines: the run failed, and a failed run
    // leaves no file behind, named already or not.
    if (run.saved) platform::RemoveFile(ToPath(run.saved->path));
    std::rethrow_exception(run.logError);
  }
  if (run.error) std::rethrow_exception(run.error);
  if (run.stopped) {
    ClearLogOnce(run);  // stopped before it began: its line alone
    return run.log.AddLines({kRunStoppedLine});
  }
  run.log.AddLines({u"Таблица сохранена в файл " + run.saved->path, u"Открываем файл"});
  run.command.place.open(run.saved->path);
}

}  // namespace ap::ui
