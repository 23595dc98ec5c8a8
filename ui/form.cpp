#include "form.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <new>
#include <utility>

#include "app_error.h"
#include "log_view.h"
#include "wide_text.h"
#include "window_object.h"

namespace ap::ui {

namespace {

constexpr UINT_PTR kSubclassId = 1;

ShiftState CurrentShiftState() {
  return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

const wchar_t* WindowClassOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return L"STATIC";
    case ControlKind::Button:
    case ControlKind::CheckBox: return L"BUTTON";
    case ControlKind::Log: return LogView::WindowClass();
    case ControlKind::RichEdit: return MSFTEDIT_CLASS;
  }
  return L"STATIC";
}

// The rich-edit control lives in its own library, loaded once for the process:
// a window of its class must never outlive it.
void LoadRichEditLibrary() {
  static const HMODULE library = LoadLibraryW(L"msftedit.dll");
  if (library == nullptr) throw AppError(u"Cannot load msftedit.dll: " + SystemErrorText(GetLastError()));
}

DWORD StyleOf(ControlKind kind) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD text = ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL;
  switch (kind) {
    case ControlKind::Label: return child | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    case ControlKind::Button: return child | WS_TABSTOP | BS_PUSHBUTTON;
    case ControlKind::CheckBox: return child | WS_TABSTOP | BS_AUTOCHECKBOX;
    case ControlKind::Log: return child | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL;
    case ControlKind::RichEdit: return child | WS_TABSTOP | text | ES_DISABLENOSCROLL;
  }
  return child;
}

}  // namespace

Form::~Form() {
  if (window_ != nullptr) {
    for (const auto& control : controls_) RemoveWindowSubclass(control->window, ControlProc, kSubclassId);
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void Form::CreateFrame(const wchar_t* className, const Text& caption, int clientWidth, int clientHeight,
                       const FontSpec& font, HICON icon) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  if (!GetClassInfoExW(instance, className, &windowClass)) {
    windowClass = {sizeof windowClass};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = className;
    if (!RegisterClassExW(&windowClass)) throw AppError(SystemErrorText(GetLastError()));
  }

  caption_ = caption;
  designWidth_ = clientWidth;
  designHeight_ = clientHeight;
  formFont_ = MakeFont(font);

  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The window procedure learns its object from the creation parameter.
  CreateWindowExW(0, className, WidePtr(caption), style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                  frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (window_ == nullptr) throw AppError(SystemErrorText(GetLastError()));
}

HFONT Form::MakeFont(const FontSpec& style) {
  UniqueFont font(CreateFontW(-style.height, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                              style.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, style.face));
  if (!font) throw AppError(SystemErrorText(GetLastError()));
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

HWND Form::CreateControl(const ControlSpec& layout) {
  if (layout.kind == ControlKind::RichEdit) LoadRichEditLibrary();
  const DWORD exStyle = (layout.kind == ControlKind::Log || layout.kind == ControlKind::RichEdit) ? WS_EX_CLIENTEDGE : 0;
  const HWND window = CreateWindowExW(exStyle, WindowClassOf(layout.kind), WidePtr(layout.text), StyleOf(layout.kind),
                                      layout.bounds.left, layout.bounds.top, layout.bounds.width, layout.bounds.height,
                                      window_, nullptr, GetModuleHandleW(nullptr), layout.createParam);
  if (window == nullptr) throw AppError(SystemErrorText(GetLastError()));
  const HFONT font = layout.font != nullptr ? MakeFont(*layout.font) : formFont_;
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  Bounds bounds = layout.bounds;
  if (layout.kind == ControlKind::Label) {
    // Labels are sized to their text.
    RECT extent = {0, 0, 0, 0};
    {
      const WindowDC dc(window);
      const SelectedObject selected(dc.get(), font);
      DrawTextW(dc.get(), WidePtr(layout.text), static_cast<int>(layout.text.size()), &extent,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    }
    bounds.width = extent.right;
    bounds.height = extent.bottom;
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (layout.kind == ControlKind::RichEdit) {
    SendMessageW(window, EM_SETTARGETDEVICE, 0, 1);  // no word wrap: long rows scroll sideways
    SendMessageW(window, EM_SETEVENTMASK, 0, ENM_CHANGE);
  }

  controls_.push_back(std::make_unique<Control>(Control{window, layout.kind, bounds, layout.anchors, layout.events}));
  SetWindowSubclass(window, ControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  return window;
}

void Form::Show(int showCommand) { ShowWindow(window_, showCommand); }

bool Form::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const AppError& error) {
    ShowErrorBox(error.message());
  } catch (const std::bad_alloc&) {
    ShowErrorBox(u"Out of memory");
  } catch (const std::exception& error) {
    const std::string what = error.what();  // our own errors are AppError; others speak ASCII
    ShowErrorBox(Text(what.begin(), what.end()));
  }
  return false;
}

void Form::ShowErrorBox(const Text& message) const {
  if (showError) {
    showError(message);
    return;
  }
  MessageBoxW(window_, WidePtr(WithFullStop(message)), WidePtr(caption_), MB_ICONERROR | MB_OK);
}

Form::Control* Form::FindControl(HWND window) {
  for (const auto& control : controls_) {
    if (control->window == window) return control.get();
  }
  return nullptr;
}

void Form::ApplyAnchors(int clientWidth, int clientHeight) {
  const int grownX = clientWidth - designWidth_, grownY = clientHeight - designHeight_;
  // All controls move in one batch, and the window is drawn once afterwards:
  // moved one by one, controls were left blank or smeared.
  HDWP batch = BeginDeferWindowPos(static_cast<int>(controls_.size()));
  for (const auto& control : controls_) {
    const Bounds& d = control->design;
    int left = d.left, top = d.top, width = d.width, height = d.height;
    if (control->anchors & kAnchorRight) {
      if (control->anchors & kAnchorLeft) width += grownX; else left += grownX;
    }
    if (control->anchors & kAnchorBottom) {
      if (control->anchors & kAnchorTop) height += grownY; else top += grownY;
    }
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
    if (batch != nullptr) {
      batch = DeferWindowPos(batch, control->window, nullptr, left, top, std::max(width, 0), std::max(height, 0), flags);
    } else {
      SetWindowPos(control->window, nullptr, left, top, std::max(width, 0), std::max(height, 0), flags);
    }
  }
  if (batch != nullptr) EndDeferWindowPos(batch);
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = WindowObject<Form>(window, message, lParam);
  if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) form->window_ = window;
  return form->HandleMessage(message, wParam, lParam);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam)); return 0;
    case WM_SIZE: if (wParam != SIZE_MINIMIZED) ApplyAnchors(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SHOWWINDOW: if (wParam && !shown_) { shown_ = true; Dispatch([this] { OnShow(); }); } break;
    case WM_CTLCOLORSTATIC: SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT); return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_ACTIVATE: if (LOWORD(wParam) == WA_INACTIVE) lastFocus_ = GetFocus(); break;
    case WM_SETFOCUS: SetFocus(IsChild(window_, lastFocus_) ? lastFocus_ : GetNextDlgTabItem(window_, nullptr, FALSE)); return 0;
    case WM_DESTROY: if (mainForm_) PostQuitMessage(0); break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

void Form::OnCommand(HWND from, WORD code) {
  Control* control = FindControl(from);
  if (control == nullptr) return;
  const bool clicked = control->kind == ControlKind::Button && code == BN_CLICKED;
  const bool changed = control->kind != ControlKind::Button && code == EN_CHANGE;
  if (clicked && control->events.click) Dispatch(control->events.click);
  if (changed && control->events.change) Dispatch(control->events.change);
}

LRESULT CALLBACK Form::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* form = reinterpret_cast<Form*>(data);
  Control* control = form->FindControl(window);
  return control != nullptr ? form->HandleControlMessage(*control, message, wParam, lParam)
                            : DefSubclassProc(window, message, wParam, lParam);
}

LRESULT Form::HandleControlMessage(Control& control, UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = control.window;
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      bool consumed = false;
      OnKeyDown(control, wParam, consumed);
      if (consumed) return 0;
      break;
    }
    case WM_CHAR: {
      // Tab moves the focus (on key-down); its character is not typed.
      if (wParam == L'\t' && GetKeyState(VK_CONTROL) >= 0) return 0;
      if (control.events.keyPress) {
        auto key = static_cast<wchar_t>(wParam);
        if (!Dispatch([&] { control.events.keyPress(key); }) || key == 0) return 0;
        wParam = key;
      }
      break;
    }
    case WM_LBUTTONDOWN:
      control.buttonDown = true;
      break;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window) control.buttonDown = false;
      break;
    case WM_LBUTTONUP: {
      // A click: the button goes up over the control that it went down in.
      const bool wentDownHere = std::exchange(control.buttonDown, false);
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      RECT client;
      GetClientRect(window, &client);
      const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (control.kind != ControlKind::Button && control.events.click && wentDownHere && PtInRect(&client, at)) {
        Dispatch(control.events.click);
      }
      return result;
    }
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

void Form::OnKeyDown(Control& control, WPARAM& key, bool& consumed) {
  const ShiftState shift = CurrentShiftState();
  if (control.events.keyDown) {
    auto code = static_cast<WORD>(key);
    // A failed handler keeps the key from the control.
    if (!Dispatch([&] { control.events.keyDown(code, shift); }) || code == 0) {
      consumed = true;
      return;
    }
    key = code;
  }
  if (key == VK_TAB && !shift.ctrl && !shift.alt) {
    SetFocus(GetNextDlgTabItem(window_, control.window, shift.shift));
    consumed = true;
  } else if (key == VK_RETURN && control.kind == ControlKind::Button) {
    SendMessageW(control.window, BM_CLICK, 0, 0);
    consumed = true;
  }
}

}  // namespace ap::ui
