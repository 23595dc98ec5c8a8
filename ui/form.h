// A small stand-in for a form framework: a top-level window of a named class
// that creates its controls from a layout, keeps them anchored to its edges,
// routes control events to handlers, moves focus with Tab, lets the form see
// keys first and refuse to close, and reports an error that escapes a handler
// in one place.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "app_error.h"
#include "file_drop_target.h"
#include "core/text.h"
#include "platform/win32_handles.h"
#include "window_object.h"

namespace ap::ui {

enum Anchor : unsigned { kAnchorLeft = 1, kAnchorTop = 2, kAnchorRight = 4, kAnchorBottom = 8 };

struct Bounds {
  int left, top, width, height;
};

struct FontSpec {
  const wchar_t* face;
  int height;  // character height in pixels
  bool bold;
  BYTE charset;
};

struct ShiftState {
  bool shift, ctrl, alt;
};

// What a control can raise; a handler left empty is not called.
struct ControlEvents {
  std::function<void(WORD& key, ShiftState shift)> keyDown;
  std::function<void(wchar_t& key)> keyPress;
  std::function<void()> click;
  std::function<void()> change;
};

enum class ControlKind { Label, Button, CheckBox, Log, RichEdit, ProgressBar };  // a progress bar starts hidden

struct ControlSpec {
  ControlKind kind;
  Bounds bounds;
  unsigned anchors;
  Text text;
  const FontSpec* font;  // nullptr: the form's font
  ControlEvents events;
  void* createParam = nullptr;  // the control's lpCreateParams: its object, for a control of our own
};

class Form {
 public:
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;
  virtual ~Form();

  HWND handle() const { return window_.get(); }

  // Shows the window; the first showing raises the show event.
  void Show(int showCommand);
  // Ends the message loop when this window is destroyed.
  void SetMainForm() { mainForm_ = true; }

  // Runs one event handler: the one place where an error that escapes a
  // handler is caught. It ends the handler and is shown through `showError`,
  // at once or once the message being handled is done; returns false then.
  bool Dispatch(const std::function<void()>& handler, ErrorReport when = ErrorReport::Now) noexcept;

  // How errors are shown: by default the error box, with the caption as its title.
  std::function<void(const Text& message)> showError;

 protected:
  Form() = default;
  void CreateFrame(const wchar_t* className, const Text& caption, int clientWidth, int clientHeight,
                   const FontSpec& font, HICON icon);
  // Creates the control; tab order follows the order of creation.
  HWND CreateControl(const ControlSpec& layout);
  virtual void OnShow() {}
  // Every key that goes down in a control, before the control's own handler
  // and the control see it (as a form with KeyPreview); a key set to 0 is consumed.
  virtual void OnKeyPreview(WORD& /*key*/, ShiftState /*shift*/) {}
  // Whether the window may close now (the close button, Alt+F4); when not,
  // the form closes it later itself.
  virtual bool OnCloseQuery() { return true; }
  // Files dropped on the window, once AcceptFiles was called.
  virtual void OnFilesDropped(const std::vector<Text>& /*paths*/) {}
  // Whether a drop of the files would be taken now (`folder`: one of them is
  // known to be a folder); asked while they are dragged over the window, so
  // that the cursor says so. Asks no disk.
  virtual bool OnFilesWelcome(const std::vector<Text>& /*paths*/, bool /*folder*/) { return true; }
  // Takes files dropped on the window from now on: answered while they are
  // dragged (an OLE drop target) where OLE is at hand, else through
  // WM_DROPFILES, which takes every drop. Not both: Wine's X11 driver would
  // take a drop the drop target refused from a window that takes WM_DROPFILES.
  void AcceptFiles();

 private:
  struct Control {
    HWND window;
    ControlKind kind;
    Bounds design;
    unsigned anchors;
    ControlEvents events;
    bool buttonDown = false;  // the left button went down over the control
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data) noexcept;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleControlMessage(Control& control, UINT message, WPARAM wParam, LPARAM lParam);
  Control* FindControl(HWND window);
  HFONT MakeFont(const FontSpec& style);
  void ApplyAnchors(int clientWidth, int clientHeight);
  void OnCommand(HWND from, WORD code);
  void OnShowWindow(bool showing);
  void OnActivate(WORD state);
  void OnSetFocus();
  void OnDestroy();
  void OnDropFiles(HDROP drop);
  void OnFilesLetGo();
  LRESULT OnControlKeyDown(Control& control, UINT message, WPARAM key, LPARAM lParam);
  LRESULT OnControlChar(Control& control, WPARAM key, LPARAM lParam);
  void OnControlCaptureChanged(Control& control, HWND capturing);
  LRESULT OnControlButtonUp(Control& control, WPARAM wParam, LPARAM lParam);
  LRESULT OnControlDestroyed(const Control& control, WPARAM wParam, LPARAM lParam);
  void Report(const Text& message, ErrorReport when);
  void ShowPendingErrors();
  void ShowErrorBox(const Text& message) const;

  const win32::OleSession ole_;  // first: it outlives the drop target's registration
  Text caption_;
  int designWidth_ = 0, designHeight_ = 0;
  HFONT formFont_ = nullptr;
  std::vector<win32::UniqueFont> fonts_;
  std::vector<std::unique_ptr<Control>> controls_;
  HWND lastFocus_ = nullptr;
  bool shown_ = false;
  bool mainForm_ = false;
  std::vector<Text> pendingErrors_;  // to be shown once the message that raised them is done
  std::vector<Text> letGo_;          // files dropped through the drop target, handled in a message of their own
  win32::ComReference<FileDropTarget> dropTarget_;
  // Last, so that they go first: the window and its messages leave with the
  // form before anything else of it does, but for the drop target's
  // registration, which goes before the window (or as it is destroyed, when
  // the user closes it: OnDestroy).
  win32::OwnedWindow window_;
  const WindowObjectLife life_{this};
  win32::DropTargetRegistration dropRegistration_;
};

}  // namespace ap::ui
