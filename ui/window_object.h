// The object behind a window of ours, as in the classic BaseWindow pattern:
// `this` comes with CreateWindowEx's creation parameter, is taken at
// WM_NCCREATE and kept in the window's user data. The object owns its window
// (a win32::OwnedWindow member), which lets go of the object and is destroyed
// with it; when the window goes first, the object forgets it at WM_NCDESTROY.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/win32_handles.h"

namespace ap::ui {

// Marks an object with a window procedure as alive: a member declared after
// all others, so that the object counts as gone as soon as its destruction
// begins. Window procedures give messages to live objects only. While every
// object owns its window, no message ever finds one gone; those that do are
// passed to the default procedure and counted, for the tests to read.
class WindowObjectLife {
 public:
  explicit WindowObjectLife(const void* object);
  ~WindowObjectLife();
  WindowObjectLife(const WindowObjectLife&) = delete;
  WindowObjectLife& operator=(const WindowObjectLife&) = delete;

  // Whether the object is alive; counts it when not.
  static bool Alive(const void* object);
  // How many messages found their object gone, in this process so far.
  static std::size_t MessagesForGoneObjects();

 private:
  const void* object_;
};

// The window's object, or nullptr before WM_NCCREATE, after the object let go
// of the window, or when the object is gone.
template <typename Object>
Object* WindowObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<Object*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  auto* object = reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return object != nullptr && WindowObjectLife::Alive(object) ? object : nullptr;
}

// What every window procedure of ours does: finds the object, hands it its
// window at WM_NCCREATE and takes it back at WM_NCDESTROY, gives it every
// message in between, and lets no exception out (the object's handlers show
// their errors through the form's event dispatch; this is the last net).
template <typename Object>
LRESULT DeliverToObject(HWND window, UINT message, WPARAM wParam, LPARAM lParam, win32::OwnedWindow Object::*owned,
                        LRESULT (Object::*handle)(UINT, WPARAM, LPARAM)) noexcept {
  try {
    Object* object = WindowObject<Object>(window, message, lParam);
    if (object == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCCREATE) (object->*owned).Adopt(window);
    if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      (object->*owned).Forget();
      return DefWindowProcW(window, message, wParam, lParam);
    }
    return (object->*handle)(message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ap::ui
