// The object behind a window of ours, as in the classic BaseWindow pattern:
// `this` comes with CreateWindowEx's creation parameter, is taken at
// WM_NCCREATE and kept in the window's user data.
#pragma once

#include <windows.h>

namespace ap::ui {

// The window's object, or nullptr for the messages that come before WM_NCCREATE.
template <typename Object>
Object* WindowObject(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<Object*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  return reinterpret_cast<Object*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace ap::ui
