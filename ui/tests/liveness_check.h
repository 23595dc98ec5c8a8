// Whether a window answers at every moment of something long, as the system
// and screen readers see it, from a thread of their own.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "window_test_support.h"

namespace ap::ui::testing {

// A window whose thread does nothing but answer: the measure of what any
// window of this process can do at a moment.
class IdleWindow {
 public:
  IdleWindow() : thread_([this] { Serve(); }) {
    while (!ready_) Sleep(1);
  }
  ~IdleWindow() {
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND handle() const { return window_; }

 private:
  void Serve() {
    window_ = CreateWindowExW(0, L"STATIC", L"idle", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    threadId_ = GetCurrentThreadId();
    ready_ = true;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    DestroyWindow(window_);
  }
  HWND window_ = nullptr;
  DWORD threadId_ = 0;
  std::atomic<bool> ready_ = false;
  std::thread thread_;
};

// From a thread of its own, as the system and screen readers do: every 50 ms
// a WM_NULL to the window that must be answered within 200 ms, and the first
// 256 characters of the log read. Wine's server, handing over a clipboard of
// a hundred megabytes, holds up every thread of the process for a second or
// two: a check is held against the window only when an idle window answered
// in time just before and just after it.
class LivenessCheck {
 public:
  LivenessCheck(HWND window, HWND log) : thread_([this, window, log] { Check(window, log); }) {}
  ~LivenessCheck() { Finish(); }
  // Ends the checks; this thread handles its messages until the last one is answered.
  void Finish() {
    done_ = true;
    PumpWhile([this] { return !exited_; });
    if (thread_.joinable()) thread_.join();
  }
  // Checks the window failed while an idle window answered; checks made.
  int Failed() const {
    int failed = 0;
    for (std::size_t i = 0; i < rounds_.size(); ++i) {
      const bool idleAfter = i + 1 == rounds_.size() || rounds_[i + 1].idleInTime;
      if (!rounds_[i].windowAnswered && rounds_[i].idleInTime && idleAfter) ++failed;
    }
    return failed;
  }
  int Made() const { return static_cast<int>(rounds_.size()); }
  std::set<std::wstring> logStarts;

 private:
  struct Round {
    bool idleInTime, windowAnswered;
  };
  static bool Answered(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 200, &result) != 0;
  }
  void Check(HWND window, HWND log) {
    const IdleWindow idle;
    while (!done_) {
      const auto sent = std::chrono::steady_clock::now();
      const bool idleInTime = Answered(idle.handle(), WM_NULL, 0, 0) && std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(250);
      wchar_t text[256] = {};
      const bool answered = Answered(window, WM_NULL, 0, 0) && Answered(log, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
      rounds_.push_back({idleInTime, answered});
      if (answered) logStarts.insert(text);
      Sleep(50);
    }
    exited_ = true;
  }
  std::vector<Round> rounds_;
  std::atomic<bool> done_ = false, exited_ = false;
  std::thread thread_;
};

}  // namespace ap::ui::testing
