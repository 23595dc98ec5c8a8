#include "form.h"

#include <commctrl.h>
#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <new>
#include <utility>

#include "log_view.h"
#include "wide_text.h"

namespace ap::ui {

namespace {

constexpr UINT_PTR kSubclassId = 1;
// Posted to the form: show the errors that a message could not show while it was handled.
constexpr UINT kShowPendingErrors = WM_APP + 1;
// Posted to the form: files were let go over it, and their drag is over.
constexpr UINT kFilesLetGo = WM_APP + 2;

// GetKeyState is negative while a key is down, and tells the state that belongs to the message
// being handled, not that of this very moment.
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
    case ControlKind::ProgressBar: return PROGRESS_CLASSW;
  }
  return L"STATIC";
}

// The rich-edit control lives in its own library, loaded once for the process:
// a window of its class must never outlive it.
void LoadRichEditLibrary() {
  static const HMODULE library = LoadLibraryW(L"msftedit.dll");
  if (library == nullptr) throw AppError(u"Cannot load msftedit.dll: " + SystemErrorText(GetLastError()));
}

// The progress bar's class comes from the common controls, registered on request.
void RegisterProgressBarClass() {
  // Runs once; the result is kept, so after a failure each later progress bar throws too.
  static const bool registered = [] {
    const INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&classes) != FALSE;
  }();
  if (!registered) throw AppError(u"Cannot register the progress bar's window class");
}

DWORD StyleOf(ControlKind kind) {
  const DWORD child = WS_CHILD | WS_VISIBLE;
  const DWORD text = ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL | ES_AUTOVSCROLL | WS_HSCROLL | WS_VSCROLL;
  switch (kind) {
    // SS_NOPREFIX shows "&" as it is, in step with DT_NOPREFIX where CreateControl measures the
    // text.
    case ControlKind::Label: return child | SS_LEFTNOWORDWRAP | SS_NOPREFIX;
    case ControlKind::Button: return child | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE;
    case ControlKind::CheckBox: return child | WS_TABSTOP | BS_AUTOCHECKBOX;
    case ControlKind::Log: return child | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL;
    case ControlKind::RichEdit: return child | WS_TABSTOP | text | ES_DISABLENOSCROLL;
    // Without WS_VISIBLE: a progress bar stays hidden until it is shown explicitly.
    case ControlKind::ProgressBar: return WS_CHILD | PBS_SMOOTH;
  }
  return child;
}

}  // namespace

// The controls that still have windows let go of the form first; the window
// then goes with window_, the form's messages with it.
Form::~Form() {
  for (const auto& control : controls_) RemoveWindowSubclass(control->window, ControlProc, kSubclassId);
}

void Form::CreateFrame(const wchar_t* className, const Text& caption, int clientWidth, int clientHeight,
                       const FontSpec& font, HICON icon) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  // A class is registered once per name. A further form with that name shares it, including the
  // icon of the first, and its own icon argument has no effect.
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

  // Set before the window is made, because CreateWindowExW already sends messages to the form
  // while it runs.
  caption_ = caption;
  designWidth_ = clientWidth;
  designHeight_ = clientHeight;
  formFont_ = MakeFont(font);

  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // Grown from client area to whole frame. Left and top turn negative, so the window's size is the
  // difference of the edges and not right and bottom alone.
  RECT frame = {0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  // The window procedure learns its object from the creation parameter.
  CreateWindowExW(0, className, WidePtr(caption), style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                  frame.bottom - frame.top, nullptr, nullptr, instance, this);
  if (handle() == nullptr) throw AppError(SystemErrorText(GetLastError()));
}

// The form owns the font: the returned handle is valid as long as fonts_ keeps it, and callers
// must not delete it. The minus sign asks for the height of the characters without the internal
// leading of the line.
HFONT Form::MakeFont(const FontSpec& style) {
  win32::UniqueFont font(CreateFontW(-style.height, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                              style.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH | FF_DONTCARE, style.face));
  if (!font) throw AppError(SystemErrorText(GetLastError()));
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

HWND Form::CreateControl(const ControlSpec& layout) {
  // The window class has to exist before CreateWindowExW names it.
  if (layout.kind == ControlKind::RichEdit) LoadRichEditLibrary();
  if (layout.kind == ControlKind::ProgressBar) RegisterProgressBarClass();
  const DWORD exStyle = (layout.kind == ControlKind::Log || layout.kind == ControlKind::RichEdit) ? WS_EX_CLIENTEDGE : 0;
  const HWND window = CreateWindowExW(exStyle, WindowClassOf(layout.kind), WidePtr(layout.text), StyleOf(layout.kind),
                                      layout.bounds.left, layout.bounds.top, layout.bounds.width, layout.bounds.height,
                                      handle(), nullptr, GetModuleHandleW(nullptr), layout.createParam);
  if (window == nullptr) throw AppError(SystemErrorText(GetLastError()));
  const HFONT font = layout.font != nullptr ? MakeFont(*layout.font) : formFont_;
  SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

  Bounds bounds = layout.bounds;
  if (layout.kind == ControlKind::Label) {
    // Labels are sized to their text.
    RECT extent = {0, 0, 0, 0};
    {
      // The measuring needs the label's font in the device context, otherwise the extent would be
      // that of the context's default font. The guards end in reverse order: the old font returns
      // before the context is released.
      const win32::WindowDC dc(window);
      const win32::SelectedObject selected(dc.get(), font);
      DrawTextW(dc.get(), WidePtr(layout.text), static_cast<int>(layout.text.size()), &extent,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    }
    // The measured size also goes into the Control below, so that ApplyAnchors does not bring back
    // the size of the specification.
    bounds.width = extent.right;
    bounds.height = extent.bottom;
    SetWindowPos(window, nullptr, bounds.left, bounds.top, bounds.width, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (layout.kind == ControlKind::RichEdit) {
    SendMessageW(window, EM_SETTARGETDEVICE, 0, 1);  // no word wrap: long rows scroll sideways
    // A rich-edit control sends EN_CHANGE only when asked to; without this its change handler
    // would stay silent.
    SendMessageW(window, EM_SETEVENTMASK, 0, ENM_CHANGE);
  }

  // Listed before it is subclassed, because ControlProc looks the window up in this list. Each
  // Control is allocated on its own, so references to it survive when the list grows. The subclass
  // keeps the form's address, so the form must stay where it is.
  controls_.push_back(std::make_unique<Control>(Control{window, layout.kind, bounds, layout.anchors, layout.events}));
  SetWindowSubclass(window, ControlProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  return window;
}

void Form::Show(int showCommand) { ShowWindow(handle(), showCommand); }

// True only if the handler ran to its end; OnControlKeyDown and OnControlChar drop the key
// otherwise. No exception may leave, since the callers are window procedures that the system
// calls.
bool Form::Dispatch(const std::function<void()>& handler, ErrorReport when) noexcept {
  try {
    try {
      handler();
      return true;
    } catch (...) {
      Report(MessageOfCurrentError(), when);
    }
  } catch (...) {
    // Not even the report could be made (memory ran out): the handler has ended all the same.
  }
  return false;
}

void Form::Report(const Text& message, ErrorReport when) {
  if (when == ErrorReport::Now) return ShowErrorBox(message);
  if (handle() == nullptr) return;  // no window left to show it over
  pendingErrors_.push_back(message);
  // Posted and not sent, so it is handled only after the current message has returned. Several
  // errors post several messages; the first shows them all and the rest find the list empty.
  PostMessageW(handle(), kShowPendingErrors, 0, 0);
}

void Form::ShowPendingErrors() {
  // The list is emptied before the first box opens: a message box runs its own message loop, in
  // which this method may be called again and would show the same errors twice.
  for (const Text& message : std::exchange(pendingErrors_, {})) ShowErrorBox(message);
}

void Form::ShowErrorBox(const Text& message) const {
  if (showError) {
    showError(message);
    return;
  }
  // Only the box adds the full stop; showError receives the message as it is.
  MessageBoxW(handle(), WidePtr(WithFullStop(message)), WidePtr(caption_), MB_ICONERROR | MB_OK);
}

Form::Control* Form::FindControl(HWND window) {
  for (const auto& control : controls_) {
    if (control->window == window) return control.get();
  }
  return nullptr;
}

// Positions are worked out from the design and not from the current place, so repeated resizing
// adds up no error. With a design 400 wide and a client area of 500, grownX is 100: a control
// anchored left and right widens from 80 to 180, one anchored only right moves from 300 to 400,
// and one without the right anchor stays.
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
      // The handle may change with each call, so the result has to be kept; once it is null, the
      // controls that follow are placed singly. A window smaller than the design could give
      // negative sizes, hence the lower limit of 0.
      batch = DeferWindowPos(batch, control->window, nullptr, left, top, std::max(width, 0), std::max(height, 0), flags);
    } else {
      SetWindowPos(control->window, nullptr, left, top, std::max(width, 0), std::max(height, 0), flags);
    }
  }
  if (batch != nullptr) EndDeferWindowPos(batch);
  RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return DeliverToObject(window, message, wParam, lParam, &Form::window_, &Form::HandleMessage);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam)); return 0;
    case WM_SIZE: if (wParam != SIZE_MINIMIZED) ApplyAnchors(LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_SHOWWINDOW: OnShowWindow(wParam != 0); break;
    case WM_CTLCOLORSTATIC: SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT); return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_ACTIVATE: OnActivate(LOWORD(wParam)); break;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_CLOSE: if (!OnCloseQuery()) return 0; break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case kShowPendingErrors: ShowPendingErrors(); return 0;
    case kFilesLetGo: OnFilesLetGo(); return 0;
  }
  return DefWindowProcW(handle(), message, wParam, lParam);
}

void Form::OnShowWindow(bool showing) {
  if (!showing || shown_) return;
  // Set before the handler runs, so OnShow is called once even if it fails or causes another
  // WM_SHOWWINDOW.
  shown_ = true;
  Dispatch([this] { OnShow(); });
}

void Form::OnActivate(WORD state) {
  if (state == WA_INACTIVE) lastFocus_ = GetFocus();
}

// When the window becomes active again Windows gives the focus to the form itself, which passes it
// on to the control that had it. If that control is gone or there was none, IsChild is false and
// the first tab stop gets it.
void Form::OnSetFocus() { SetFocus(IsChild(handle(), lastFocus_) ? lastFocus_ : GetNextDlgTabItem(handle(), nullptr, FALSE)); }

// The window is still there: the drop target is revoked while it can be.
void Form::OnDestroy() {
  dropRegistration_.Revoke();
  if (mainForm_) PostQuitMessage(0);
}

void Form::OnDropFiles(HDROP drop) {
  const win32::DroppedFiles files(drop);
  Dispatch([drop, this] { OnFilesDropped(FilesOfDrop(drop)); });
}

void Form::AcceptFiles() {
  if (dropTarget_.get() != nullptr) return;
  {
    win32::ComReference<FileDropTarget> target(ole_.ready() ? new (std::nothrow) FileDropTarget : nullptr);
    if (target.get() != nullptr) {
      // The target may outlive the form while the system holds it: it asks a form that is still there.
      target->welcome = [this](const std::vector<Text>& paths, bool folder) {
        return WindowObjectLife::Alive(this) && OnFilesWelcome(paths, folder);
      };
      target->dropped = [this](std::vector<Text> paths) {
        if (!WindowObjectLife::Alive(this)) return;
        letGo_ = std::move(paths);
        PostMessageW(handle(), kFilesLetGo, 0, 0);
      };
      if (dropRegistration_.Register(handle(), target.get())) {
        dropTarget_ = std::move(target);
        return;
      }
    }
  }
  DragAcceptFiles(handle(), TRUE);
}

// Handled once the drag is over, so that an error box holds up no drag source.
void Form::OnFilesLetGo() {
  Dispatch([this] { OnFilesDropped(std::exchange(letGo_, {})); });
}

void Form::OnCommand(HWND from, WORD code) {
  Control* control = FindControl(from);
  // Commands from a menu or a shortcut carry no control window and end here.
  if (control == nullptr) return;
  // Only push buttons report clicks this way; other kinds get theirs in OnControlButtonUp.
  const bool clicked = control->kind == ControlKind::Button && code == BN_CLICKED;
  const bool changed = control->kind != ControlKind::Button && code == EN_CHANGE;
  if (clicked && control->events.click) Dispatch(control->events.click);
  if (changed && control->events.change) Dispatch(control->events.change);
}

LRESULT CALLBACK Form::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR data) noexcept {
  try {
    auto* form = reinterpret_cast<Form*>(data);
    // A window no longer in the list, or a form no longer alive, gets the default handling.
    Control* control = WindowObjectLife::Alive(form) ? form->FindControl(window) : nullptr;
    return control != nullptr ? form->HandleControlMessage(*control, message, wParam, lParam)
                              : DefSubclassProc(window, message, wParam, lParam);
  } catch (...) {
    return DefSubclassProc(window, message, wParam, lParam);
  }
}

LRESULT Form::HandleControlMessage(Control& control, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return OnControlKeyDown(control, message, wParam, lParam);
    case WM_CHAR: return OnControlChar(control, wParam, lParam);
    case WM_LBUTTONDOWN: control.buttonDown = true; break;
    case WM_CAPTURECHANGED: OnControlCaptureChanged(control, reinterpret_cast<HWND>(lParam)); break;
    case WM_LBUTTONUP: return OnControlButtonUp(control, wParam, lParam);
    case WM_NCDESTROY: return OnControlDestroyed(control, wParam, lParam);
  }
  return DefSubclassProc(control.window, message, wParam, lParam);
}

// Before the control sees the key; a key consumed here never reaches it.
LRESULT Form::OnControlKeyDown(Control& control, UINT message, WPARAM key, LPARAM lParam) {
  const ShiftState shift = CurrentShiftState();
  auto code = static_cast<WORD>(key);
  // The form's preview comes first. A code of 0 means consumed: the control's own handler is then
  // skipped, and the key goes no further. Any other code left by the handlers replaces the key.
  const auto handlers = [&] {
    OnKeyPreview(code, shift);
    if (code != 0 && control.events.keyDown) control.events.keyDown(code, shift);
  };
  // A failed handler keeps the key from the control.
  if (!Dispatch(handlers) || code == 0) return 0;
  key = code;
  if (key == VK_TAB && !shift.ctrl && !shift.alt) {
    SetFocus(GetNextDlgTabItem(handle(), control.window, shift.shift));
    return 0;
  }
  if (key == VK_RETURN && control.kind == ControlKind::Button) {
    // The button answers with BN_CLICKED, so Enter takes the same way through OnCommand as the
    // mouse.
    SendMessageW(control.window, BM_CLICK, 0, 0);
    return 0;
  }
  return DefSubclassProc(control.window, message, key, lParam);
}

LRESULT Form::OnControlChar(Control& control, WPARAM key, LPARAM lParam) {
  // Tab moves the focus (on key-down); its character is not typed.
  if (key == L'\t' && GetKeyState(VK_CONTROL) >= 0) return 0;
  if (control.events.keyPress) {
    auto character = static_cast<wchar_t>(key);
    // A character set to 0 is dropped; any other value is typed in place of the original.
    if (!Dispatch([&] { control.events.keyPress(character); }) || character == 0) return 0;
    key = character;
  }
  return DefSubclassProc(control.window, WM_CHAR, key, lParam);
}

void Form::OnControlCaptureChanged(Control& control, HWND capturing) {
  // Another window took the mouse, so letting the button go later is no click.
  if (capturing != control.window) control.buttonDown = false;
}

// A click: the button goes up over the control that it went down in.
LRESULT Form::OnControlButtonUp(Control& control, WPARAM wParam, LPARAM lParam) {
  const HWND window = control.window;
  // Read before the default handling, in which a control may release the mouse; the
  // WM_CAPTURECHANGED that follows would clear the flag.
  const bool wentDownHere = std::exchange(control.buttonDown, false);
  const LRESULT result = DefSubclassProc(window, WM_LBUTTONUP, wParam, lParam);
  RECT client;
  GetClientRect(window, &client);
  // The coordinates are signed: while the mouse is captured it may be released left of or above
  // the control.
  const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // The control has handled the message already, so the handler of a check box finds its new
  // state. Buttons are left out because OnCommand would make it a second click.
  if (control.kind != ControlKind::Button && control.events.click && wentDownHere && PtInRect(&client, at)) {
    Dispatch(control.events.click);
  }
  return result;
}

// The control's window is going (with the form's, or with the object that
// owns it): the form lets go of it and never touches it again.
LRESULT Form::OnControlDestroyed(const Control& control, WPARAM wParam, LPARAM lParam) {
  // Copied first: the erase below destroys the Control that the parameter refers to.
  const HWND window = control.window;
  RemoveWindowSubclass(window, ControlProc, kSubclassId);
  std::erase_if(controls_, [&](const auto& entry) { return entry.get() == &control; });
  return DefSubclassProc(window, WM_NCDESTROY, wParam, lParam);
}

}  // namespace ap::ui
