// Runs a piece of code however a scope ends, as WIL's scope_exit does: for the
// state a handler changes for its duration and the clean-up of a run.
//   const ScopeExit enableAgain([&] { EnableWindow(input, TRUE); });
#pragma once

#include <utility>

namespace ap {

template <typename Action>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) action_();
  }
  // The scope ended as planned and the action is not wanted.
  void Release() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

}  // namespace ap
