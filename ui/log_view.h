// The log area: a read-only view of a LineStore that holds millions of lines.
// Only the lines in sight are drawn, so filling, scrolling and selecting cost
// the same at ten lines and at ten million, and no line is ever cut. Lines are
// selected whole (click, Shift+click, drag, Shift with the arrow and page
// keys); Ctrl+C, Ctrl+Insert or the context menu copies them. WM_GETTEXT gives
// every line followed by CR LF, as the edit control that it replaces did, so
// that screen readers and automation can read the log; only as much as the
// caller's buffer takes is made.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>

#include "app_error.h"
#include "core/line_store.h"
#include "core/text.h"
#include "platform/win32_handles.h"
#include "window_object.h"

namespace ap::ui {

class LogView {
 public:
  LogView() = default;
  LogView(const LogView&) = delete;
  LogView& operator=(const LogView&) = delete;

  // The window class, registered on first use. The window is created with
  // this object as its creation parameter; the object owns it from then on.
  static const wchar_t* WindowClass();
  static constexpr const wchar_t* kClassName = L"AudiencePrepLog";

  HWND handle() const { return window_.get(); }

  // The lines, for a conversion to write into; ShowEnd then shows them, or,
  // while more are to come, LinesAdded. Only the window's thread touches them.
  LineStore& lines() { return lines_; }
  void ShowEnd();
  // Lines came after the first `before`: they join the scroll range, and come
  // into sight while the view showed the last line.
  void LinesAdded(std::size_t before);
  void AddLines(std::initializer_list<TextView> lines);  // and shows the end
  void Clear();

  struct LineRange {
    std::size_t first, last;  // inclusive
  };
  std::optional<LineRange> Selection() const;
  void SelectAll();
  void SelectLines(std::size_t anchor, std::size_t caret);
  std::size_t TopLine() const { return top_; }
  std::size_t VisibleLines() const;

  Text LineText(std::size_t index) const;
  Text SelectedText() const;
  Text AllText() const;  // every line followed by CR LF

  // Set by the owner: how copied text reaches the clipboard, and how a command
  // runs so that an error it raises is shown (the form's event dispatch).
  std::function<void(TextView text)> copyText;
  std::function<void(const std::function<void()>& command, ErrorReport when)> runCommand;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  void OnPaint();
  void OnSetFont(HFONT font, bool redraw);
  void OnScroll(int bar, int code);
  void OnMouseWheel(int delta);
  void OnKeyDown(WPARAM key);
  void OnButtonDown(int y, bool extend);
  void OnMouseMove(int y);
  void OnContextMenu(LPARAM at);
  LRESULT OnGetText(std::size_t room, wchar_t* buffer) const;
  std::size_t TextLength() const;

  Text LinesText(std::size_t first, std::size_t end) const;
  void Copy();
  void Changed();
  void UpdateScrollBars();
  void UpdateVerticalBar();
  void ScrollTo(std::size_t top, int left);
  void MoveCaret(std::size_t line, bool extend);
  std::size_t LineAt(int y) const;
  std::size_t MaxTop() const;
  int ClientWidth() const;
  int ClientHeight() const;

  LineStore lines_;
  HFONT font_ = nullptr;
  int lineHeight_ = 14;
  int charWidth_ = 6;
  std::size_t top_ = 0;  // the first line in sight
  int left_ = 0;         // pixels scrolled to the right
  int widest_ = 0;       // the widest line drawn so far, in pixels
  std::size_t anchor_ = 0, caret_ = 0;
  bool selected_ = false;
  bool dragging_ = false;
  int wheelRest_ = 0;
  // Last, so that they go first: the window and its messages leave before
  // anything else of the log does.
  win32::OwnedWindow window_;
  const WindowObjectLife life_{this};
};

}  // namespace ap::ui
