#include "processing_runner.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "core/line_store.h"
#include "core/scope_exit.h"

namespace ap::ui {

namespace {

constexpr UINT kRunEnded = WM_APP + 1;  // posted by the run's thread as its last act
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMilliseconds = 100;

// The log's lines on their way from the run's thread to the window's: the
// run writes them here, and the window takes all there are at each tick. The
// run splits its bytes into lines itself, so that the window's thread only
// takes the lines over (LineStore::Append) and stays free for its messages.
class LogFeed final : public ByteSink {
 public:
  void Write(std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    if (!closed_) incoming_.Write(bytes);
  }

  // On the window's thread: adds the lines that came so far to `store`.
  void TakeInto(LineStore& store) {
    {
      const std::lock_guard lock(mutex_);
      std::swap(incoming_, taken_);
    }
    store.Append(std::move(taken_));
  }

  // What comes from now on is dropped.
  void Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    incoming_.Clear();
  }

 private:
  std::mutex mutex_;
  LineStore incoming_;  // the run's, under the lock
  LineStore taken_;     // the window's
  bool closed_ = false;
};

}  // namespace

struct ProcessingRunner::Run {
  Run(ProcessingCommand what, LogView& into, HWND window)
      : command(std::move(what)), log(into), timer(std::in_place, window, kTickTimer, kTickMilliseconds) {}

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
  }
  return DefWindowProcW(handle(), message, wParam, lParam);
}

void ProcessingRunner::Start(ProcessingCommand command, LogView& log) {
  if (run_) return;
  log.Clear();
  auto run = std::make_unique<Run>(std::move(command), log, handle());
  thread_ = std::thread([run = run.get(), window = handle()] { run->Work(window); });
  run_ = std::move(run);
}

bool ProcessingRunner::Stop() { return run_ != nullptr && run_->control.RequestStop(); }

void ProcessingRunner::OnTick() {
  if (!run_) return;
  if (run_->finished.load()) return OnRunEnded();  // should its message have been lost
  TakeLog(*run_);
  if (progress) progress(run_->control.Progress());
}

// The lines written so far come into the log area. When memory runs out for
// them, the run is stopped and ends with that error.
void ProcessingRunner::TakeLog(Run& run) noexcept {
  if (run.logError) return;
  const std::size_t before = run.log.lines().size();
  try {
    run.feed.TakeInto(run.log.lines());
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
  TakeLog(run);
  if (progress) progress(run.control.Progress());
  if (run.logError) std::rethrow_exception(run.logError);
  if (run.error) std::rethrow_exception(run.error);
  if (run.stopped) return run.log.AddLines({kRunStoppedLine});
  run.log.AddLines({u"Таблица сохранена в файл " + run.saved->path, u"Открываем файл"});
  run.command.place.open(run.saved->path);
}

}  // namespace ap::ui
