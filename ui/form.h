// A small stand-in for a form framework: a top-level window of a named class
// that creates its controls from a layout, keeps them anchored to its edges,
// routes control events to handlers, moves focus with Tab, and reports an error
// that escapes a handler in one place.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/text.h"
#include "win32_handles.h"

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

enum class ControlKind { Label, Button, CheckBox, Log, RichEdit };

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

  HWND handle() const { return window_; }

  // Shows the window; the first showing raises the show event.
  void Show(int showCommand);
  // Ends the message loop when this window is destroyed.
  void SetMainForm() { mainForm_ = true; }

  // Runs one event handler. An error that escapes it is shown through
  // `showError` and ends the handler; returns false then.
  bool Dispatch(const std::function<void()>& handler);

  // How errors are shown: by default the error box, with the caption as its title.
  std::function<void(const Text& message)> showError;

 protected:
  Form() = default;
  void CreateFrame(const wchar_t* className, const Text& caption, int clientWidth, int clientHeight,
                   const FontSpec& font, HICON icon);
  // Creates the control; tab order follows the order of creation.
  HWND CreateControl(const ControlSpec& layout);
  virtual void OnShow() {}

 private:
  struct Control {
    HWND window;
    ControlKind kind;
    Bounds design;
    unsigned anchors;
    ControlEvents events;
    bool buttonDown = false;  // the left button went down over the control
  };

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleControlMessage(Control& control, UINT message, WPARAM wParam, LPARAM lParam);
  Control* FindControl(HWND window);
  HFONT MakeFont(const FontSpec& style);
  void ApplyAnchors(int clientWidth, int clientHeight);
  void OnCommand(HWND from, WORD code);
  void OnKeyDown(Control& control, WPARAM& key, bool& consumed);
  void ShowErrorBox(const Text& message) const;

  HWND window_ = nullptr;
  Text caption_;
  int designWidth_ = 0, designHeight_ = 0;
  HFONT formFont_ = nullptr;
  std::vector<UniqueFont> fonts_;
  std::vector<std::unique_ptr<Control>> controls_;
  HWND lastFocus_ = nullptr;
  bool shown_ = false;
  bool mainForm_ = false;
};

// Disables a window for the life of the guard.
class ScopedDisable {
 public:
  explicit ScopedDisable(HWND window) : window_(window) { ::EnableWindow(window_, FALSE); }
  ~ScopedDisable() { ::EnableWindow(window_, TRUE); }
  ScopedDisable(const ScopedDisable&) = delete;
  ScopedDisable& operator=(const ScopedDisable&) = delete;

 private:
  HWND window_;
};

}  // namespace ap::ui
