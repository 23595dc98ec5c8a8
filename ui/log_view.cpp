#include "log_view.h"

#include <windowsx.h>

#include <algorithm>
#include <string>

#include "app_error.h"
#include "core/text_split.h"
#include "platform/win32_handles.h"
#include "wide_text.h"

namespace ap::ui {

namespace {

constexpr int kMargin = 2;  // pixels between the border and the text
// Numbering starts at 1 because TrackPopupMenu returns 0 when the menu is dismissed without a
// choice.
enum MenuCommand : UINT { kCopy = 1, kSelectAll = 2 };

// Brings a count into the range of int, which Win32 calls take; larger values stop at the maximum
// instead of turning negative.
int Clamp(std::size_t value) { return static_cast<int>(std::min<std::size_t>(value, 0x7FFFFFFF)); }

// The start of UTF-8 text, whole sequences only, that gives at least `units`
// UTF-16 code units when it has them: no sequence takes more than three bytes
// a unit.
std::string_view Utf8ForUnits(std::string_view utf8, std::size_t units) {
  // Past this test the text has at least 4 * units + 4 bytes, so utf8[end] below is within it. For
  // 10 units, 43 bytes come back whole, while 100 bytes are cut at byte 40, or up to three bytes
  // earlier if a sequence spans that point.
  if (utf8.size() / 4 <= units) return utf8;
  std::size_t end = units * 4;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;  // not within a sequence
  return utf8.substr(0, end);
}

}  // namespace

const wchar_t* LogView::WindowClass() {
  // The class is registered once, on the first call. If registration throws, the static stays
  // uninitialised and the next call tries again.
  static const wchar_t* const name = [] {
    WNDCLASSEXW windowClass = {sizeof windowClass};
    // With this style the second press of a double click arrives as WM_LBUTTONDBLCLK, which
    // HandleMessage treats as a plain press.
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassExW(&windowClass)) throw AppError(SystemErrorText(GetLastError()));
    return windowClass.lpszClassName;
  }();
  return name;
}

LRESULT CALLBACK LogView::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  return DeliverToObject(window, message, wParam, lParam, &LogView::window_, &LogView::OnMessage);
}

// An error in a message (memory running out while the log is copied) is shown
// the way every handler's is; one raised while the log paints, only once the
// painting is done.
LRESULT LogView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!runCommand) return HandleMessage(message, wParam, lParam);
  // Stays the answer if the handler throws before it has a result and runCommand absorbs the
  // error.
  LRESULT result = 0;
  runCommand([&] { result = HandleMessage(message, wParam, lParam); },
             message == WM_PAINT ? ErrorReport::AfterThisMessage : ErrorReport::Now);
  return result;
}

LRESULT LogView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;  // painting covers every pixel
    case WM_SIZE: UpdateScrollBars(); return 0;
    case WM_SETFONT: OnSetFont(reinterpret_cast<HFONT>(wParam), LOWORD(lParam) != 0); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(font_);
    case WM_VSCROLL: OnScroll(SB_VERT, LOWORD(wParam)); return 0;
    case WM_HSCROLL: OnScroll(SB_HORZ, LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam)); return 0;
    case WM_KEYDOWN: OnKeyDown(wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnButtonDown(GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0); return 0;
    case WM_MOUSEMOVE: OnMouseMove(GET_Y_LPARAM(lParam)); return 0;
    // Releasing the capture sends WM_CAPTURECHANGED, and that message ends the drag. A drag cut
    // short by another window taking the capture therefore ends by the same path.
    case WM_LBUTTONUP: if (dragging_) ReleaseCapture(); return 0;
    case WM_CAPTURECHANGED: dragging_ = false; return 0;
    case WM_RBUTTONDOWN: SetFocus(handle()); return 0;
    case WM_CONTEXTMENU: OnContextMenu(lParam); return 0;
    case WM_COPY: Copy(); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(handle(), nullptr, FALSE); return 0;
    // Keeps arrow keys and characters coming here when a dialog-style message loop would otherwise
    // use them for navigation.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(TextLength());
    case WM_GETTEXT: return OnGetText(static_cast<std::size_t>(wParam), reinterpret_cast<wchar_t*>(lParam));
  }
  return DefWindowProcW(handle(), message, wParam, lParam);
}

int LogView::ClientWidth() const {
  RECT client;
  GetClientRect(handle(), &client);
  return client.right;
}

int LogView::ClientHeight() const {
  RECT client;
  GetClientRect(handle(), &client);
  return client.bottom;
}

// Counts only lines that fit whole, but at least one, so that paging and MaxTop work in a tiny
// window. A client height of 100 with 15-pixel lines gives 6. OnSetFont keeps lineHeight_ at 1 or
// more for this division.
std::size_t LogView::VisibleLines() const {
  return static_cast<std::size_t>(std::max(1, ClientHeight() / lineHeight_));
}

// The highest first line that still leaves a full page: 100 lines with 6 visible give 94. The
// comparison comes first because the unsigned subtraction would wrap for a short log.
std::size_t LogView::MaxTop() const {
  const std::size_t visible = VisibleLines();
  return lines_.size() > visible ? lines_.size() - visible : 0;
}

// The font stays the sender's, as usual with WM_SETFONT, and must outlive its use here. A null
// font is stored as null for WM_GETFONT, while measuring and painting both fall back to the stock
// font, so the metrics match what is drawn.
void LogView::OnSetFont(HFONT font, bool redraw) {
  font_ = font;
  const win32::WindowDC dc(handle());
  const win32::SelectedObject selected(dc.get(), font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics;
  GetTextMetricsW(dc.get(), &metrics);
  lineHeight_ = std::max(1, static_cast<int>(metrics.tmHeight + metrics.tmExternalLeading));
  charWidth_ = std::max(1, static_cast<int>(metrics.tmAveCharWidth));
  UpdateScrollBars();
  if (redraw) InvalidateRect(handle(), nullptr, FALSE);
}

Text LogView::LineText(std::size_t index) const {
  Text text;
  AppendFromUtf8(text, lines_.Line(index));
  return text;
}

void LogView::OnPaint() {
  const win32::PaintDC paint(handle());
  RECT client;
  GetClientRect(handle(), &client);
  // Drawn off screen first, so that scrolling does not flicker.
  const win32::UniqueMemoryDC dc(CreateCompatibleDC(paint.get()));
  // Made from the window's DC, because a fresh memory DC is monochrome and would give a monochrome
  // bitmap. Locals are destroyed in reverse order, so the selections below end before the bitmap
  // and the DC go.
  const win32::UniqueBitmap bitmap(CreateCompatibleBitmap(paint.get(), std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1)));
  if (!dc || !bitmap) return;  // nothing to draw with: the area stays as it was
  const win32::SelectedObject selectedBitmap(dc.get(), bitmap.get());
  const win32::SelectedObject selectedFont(dc.get(), font_ != nullptr ? font_ : GetStockObject(DEFAULT_GUI_FONT));
  FillRect(dc.get(), &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc.get(), TRANSPARENT);

  const bool focused = GetFocus() == handle();
  const auto selection = Selection();
  Text text;
  bool widened = false;
  // One line more than fits whole, for the row cut off at the bottom edge.
  const std::size_t end = std::min(lines_.size(), top_ + VisibleLines() + 1);
  for (std::size_t line = top_; line < end; ++line) {
    const int y = static_cast<int>(line - top_) * lineHeight_;
    RECT row = {0, y, client.right, y + lineHeight_};
    const bool selected = selection && line >= selection->first && line <= selection->last;
    if (selected) FillRect(dc.get(), &row, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc.get(), GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    text.clear();
    AppendFromUtf8(text, lines_.Line(line));
    const int length = Clamp(text.size());
    // The tab origin equals the x position of the text, so tab stops move with the line when it
    // scrolls sideways.
    const DWORD extent = TabbedTextOutW(dc.get(), kMargin - left_, y, reinterpret_cast<const wchar_t*>(text.data()),
                                        length, 0, nullptr, kMargin - left_);
    // The extent comes in 16 bits: a line wider than that is estimated.
    const long long estimate = static_cast<long long>(length) * charWidth_;
    // The limit lies below 65535, where the low word would wrap. At 7 pixels a character, 100
    // characters are estimated at 700 and the measured width is used; 10,000 are estimated at
    // 70,000 and the estimate is taken.
    const int width = estimate > 60000 ? Clamp(static_cast<std::size_t>(estimate)) : static_cast<int>(LOWORD(extent));
    widened = widened || width + 2 * kMargin > widest_;
    widest_ = std::max(widest_, width + 2 * kMargin);  // the horizontal range grows with the lines seen
    if (focused && line == caret_) DrawFocusRect(dc.get(), &row);
  }
  BitBlt(paint.get(), 0, 0, client.right, client.bottom, dc.get(), 0, 0, SRCCOPY);
  if (widened) UpdateScrollBars();
}

// Pulls the position back into range before handing it to the bars, as the window may have grown
// or the log shrunk. The disabled-instead-of-hidden flag keeps the client area from changing size
// as the bars become needed.
void LogView::UpdateScrollBars() {
  if (handle() == nullptr) return;
  top_ = std::min(top_, MaxTop());
  UpdateVerticalBar();

  left_ = std::clamp(left_, 0, std::max(0, widest_ - ClientWidth()));
  SCROLLINFO horizontal = {sizeof horizontal, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
  // nMax is inclusive, and Windows lets the thumb reach nMax - nPage + 1. With widest_ 500 and a
  // client width of 200 that is 499 - 200 + 1 = 300, the same limit as the clamp above.
  horizontal.nMax = std::max(widest_ - 1, 0);
  horizontal.nPage = static_cast<UINT>(std::max(ClientWidth(), 0));
  horizontal.nPos = left_;
  SetScrollInfo(handle(), SB_HORZ, &horizontal, TRUE);
}

void LogView::UpdateVerticalBar() {
  SCROLLINFO vertical = {sizeof vertical, SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL};
  vertical.nMax = lines_.empty() ? 0 : Clamp(lines_.size() - 1);
  vertical.nPage = static_cast<UINT>(VisibleLines());
  vertical.nPos = Clamp(top_);
  SetScrollInfo(handle(), SB_VERT, &vertical, TRUE);
}

// Callers may pass positions out of range; they are clamped here. A request that changes nothing
// returns early and causes no repaint.
void LogView::ScrollTo(std::size_t top, int left) {
  top = std::min(top, MaxTop());
  left = std::clamp(left, 0, std::max(0, widest_ - ClientWidth()));
  if (top == top_ && left == left_) return;
  top_ = top;
  left_ = left;
  UpdateScrollBars();
  InvalidateRect(handle(), nullptr, FALSE);
}

void LogView::OnScroll(int bar, int code) {
  // The 32-bit position of a dragged thumb; the message's own is 16 bits.
  SCROLLINFO info = {sizeof info, SIF_ALL};
  GetScrollInfo(handle(), bar, &info);
  const bool vertical = bar == SB_VERT;
  const long long step = vertical ? 1 : charWidth_ * 4;
  // A horizontal page leaves one average character of the previous view in sight.
  const long long page = vertical ? static_cast<long long>(VisibleLines()) : std::max(ClientWidth() - charWidth_, 1);
  long long position = vertical ? static_cast<long long>(top_) : left_;
  switch (code) {
    case SB_LINEUP: position -= step; break;
    case SB_LINEDOWN: position += step; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    // Beyond the last valid position, but ScrollTo brings it back to it.
    case SB_BOTTOM: position = info.nMax; break;
    default: return;
  }
  // Must come before the cast to size_t, which would turn a step above the first line into a huge
  // index.
  position = std::max(position, 0LL);
  if (vertical) {
    ScrollTo(static_cast<std::size_t>(position), left_);
  } else {
    ScrollTo(top_, static_cast<int>(std::min(position, 0x7FFFFFFFLL)));
  }
}

void LogView::OnMouseWheel(int delta) {
  UINT perNotch = 3;
  SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
  if (perNotch == WHEEL_PAGESCROLL) perNotch = static_cast<UINT>(VisibleLines());
  // Fine-grained wheels send parts of a notch, so the remainder is carried over. With a
  // WHEEL_DELTA of 120, three messages of 40 scroll nothing, nothing, then one notch. Division and
  // remainder both round towards zero, so a remainder keeps its direction.
  wheelRest_ += delta;
  const int notches = wheelRest_ / WHEEL_DELTA;
  wheelRest_ %= WHEEL_DELTA;
  const long long lines = -static_cast<long long>(notches) * perNotch;
  const long long top = std::max(static_cast<long long>(top_) + lines, 0LL);
  ScrollTo(static_cast<std::size_t>(top), left_);
}

// Both ends of the range are inclusive, and first is never above last, whichever way the selection
// was stretched.
std::optional<LogView::LineRange> LogView::Selection() const {
  if (!selected_ || lines_.empty()) return std::nullopt;
  return LineRange{std::min(anchor_, caret_), std::max(anchor_, caret_)};
}

// Clamps both ends to existing lines, so callers may pass an index past the end. It does not
// scroll; MoveCaret adds that.
void LogView::SelectLines(std::size_t anchor, std::size_t caret) {
  if (lines_.empty()) return;
  anchor_ = std::min(anchor, lines_.size() - 1);
  caret_ = std::min(caret, lines_.size() - 1);
  selected_ = true;
  InvalidateRect(handle(), nullptr, FALSE);
}

void LogView::SelectAll() {
  if (!lines_.empty()) SelectLines(0, lines_.size() - 1);
}

// Moves the caret to a line and brings it into sight; with `extend` the
// selection stretches from the anchor to it, else it is that line alone.
void LogView::MoveCaret(std::size_t line, bool extend) {
  if (lines_.empty()) return;
  line = std::min(line, lines_.size() - 1);
  SelectLines(extend && selected_ ? anchor_ : line, line);
  const std::size_t visible = VisibleLines();
  if (line < top_) {
    ScrollTo(line, left_);
  } else if (line >= top_ + visible) {
    ScrollTo(line + 1 - visible, left_);
  }
}

void LogView::OnKeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  // One line less than a page, so a line of the old view remains in sight, but at least one so
  // that the key still moves the caret.
  const std::size_t page = std::max<std::size_t>(VisibleLines() - 1, 1);
  switch (key) {
    // The caret is unsigned, so upward moves are checked here before subtracting; downward moves
    // may overshoot, since MoveCaret clamps them.
    case VK_UP: MoveCaret(caret_ > 0 ? caret_ - 1 : 0, shift); break;
    case VK_DOWN: MoveCaret(caret_ + 1, shift); break;
    case VK_PRIOR: MoveCaret(caret_ > page ? caret_ - page : 0, shift); break;
    case VK_NEXT: MoveCaret(caret_ + page, shift); break;
    case VK_HOME: MoveCaret(0, shift); break;
    case VK_END: MoveCaret(lines_.size(), shift); break;
    case VK_LEFT: ScrollTo(top_, left_ - charWidth_ * 4); break;
    case VK_RIGHT: ScrollTo(top_, left_ + charWidth_ * 4); break;
    case 'C':
    case VK_INSERT:
      if (ctrl) Copy();
      break;
  }
}

// A y above the window, which occurs while the mouse is captured, counts as the line before top_:
// with top_ 10, y = -5 gives 9. Plain division would round to 0 and a drag upwards would not
// scroll. The result can lie past the last line; MoveCaret clamps it.
std::size_t LogView::LineAt(int y) const {
  const long long line = static_cast<long long>(top_) + (y < 0 ? -1 : y / lineHeight_);
  return static_cast<std::size_t>(std::max(line, 0LL));
}

void LogView::OnButtonDown(int y, bool extend) {
  // Comes before the empty check so that an empty log can take the focus too.
  SetFocus(handle());
  if (lines_.empty()) return;
  MoveCaret(LineAt(y), extend);
  dragging_ = true;
  // Keeps mouse moves coming when the pointer leaves the window, which lets a drag scroll the log.
  SetCapture(handle());
}

void LogView::OnMouseMove(int y) {
  if (dragging_) MoveCaret(LineAt(y), true);
}

void LogView::OnContextMenu(LPARAM at) {
  POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
  if (at == -1) {  // from the keyboard: at the caret
    // Just below the caret's line, or below the first row when the caret is scrolled off above.
    point = {kMargin, static_cast<int>(caret_ >= top_ ? caret_ - top_ : 0) * lineHeight_ + lineHeight_};
    ClientToScreen(handle(), &point);
  }
  const win32::UniqueMenu menu(CreatePopupMenu());
  if (!menu) return;
  AppendMenuW(menu.get(), MF_STRING | (Selection() ? 0 : MF_GRAYED), kCopy, L"Копировать\tCtrl+C");
  AppendMenuW(menu.get(), MF_STRING | (lines_.empty() ? MF_GRAYED : 0), kSelectAll, L"Выделить всё\tCtrl+A");
  const UINT command = static_cast<UINT>(
      TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, handle(), nullptr));
  if (command == kCopy) Copy();
  if (command == kSelectAll) SelectAll();
}

// Takes lines from first up to, but not including, end. A line end follows the last line too, and
// TextLength counts the same way.
Text LogView::LinesText(std::size_t first, std::size_t end) const {
  // Room for the most it can take (a byte gives at most one code unit), filled in place.
  std::size_t most = 0;
  for (std::size_t index = first; index < end; ++index) most += lines_.Line(index).size() + kLineEnd.size();
  Text text;
  text.reserve(most);
  for (std::size_t index = first; index < end; ++index) {
    AppendFromUtf8(text, lines_.Line(index));
    text += kLineEnd;
  }
  return text;
}

Text LogView::SelectedText() const {
  const auto selection = Selection();
  return selection ? LinesText(selection->first, selection->last + 1) : Text();
}

Text LogView::AllText() const { return LinesText(0, lines_.size()); }

void LogView::Copy() {
  if (Selection() && copyText) copyText(SelectedText());
}

// Kept by the store as lines come: the same cost at any size of the log.
std::size_t LogView::TextLength() const { return lines_.Utf16Size() + lines_.size() * kLineEnd.size(); }

// Line by line, up to the room the caller gave: a million-line log read
// through a small buffer makes no more than the lines that fit.
LRESULT LogView::OnGetText(std::size_t room, wchar_t* buffer) const {
  if (room == 0 || buffer == nullptr) return 0;
  auto* const out = reinterpret_cast<char16_t*>(buffer);
  std::size_t count = 0;
  Text line;
  // One unit of room is held back for the terminator. With room for 101 units, a first line of 60
  // with its line end leaves 40 for the next, which is cut there; a room of 1 yields just the
  // terminator.
  for (std::size_t index = 0; index < lines_.size() && count + 1 < room; ++index) {
    line.clear();
    AppendFromUtf8(line, Utf8ForUnits(lines_.Line(index), room - 1 - count));
    line += kLineEnd;
    const std::size_t taken = std::min(line.size(), room - 1 - count);
    std::copy_n(line.begin(), taken, out + count);
    count += taken;
  }
  out[count] = u'\0';
  return static_cast<LRESULT>(count);
}

void LogView::Changed() {
  UpdateScrollBars();
  InvalidateRect(handle(), nullptr, FALSE);
}

void LogView::ShowEnd() {
  caret_ = lines_.empty() ? 0 : lines_.size() - 1;
  top_ = MaxTop();
  Changed();
}

// Only the vertical range grows, and only a view of the end shows anything new.
void LogView::LinesAdded(std::size_t before) {
  if (lines_.size() == before) return;
  const bool followsEnd = top_ + VisibleLines() >= before;
  if (followsEnd) top_ = MaxTop();
  UpdateVerticalBar();
  if (followsEnd && handle() != nullptr) InvalidateRect(handle(), nullptr, FALSE);
}

// Unlike LinesAdded, this jumps to the end wherever the view was, and takes the caret along.
void LogView::AddLines(std::initializer_list<TextView> lines) {
  for (const TextView line : lines) lines_.AddLine(line);
  ShowEnd();
}

void LogView::Clear() {
  lines_.Clear();
  // The positions and the selection refer to lines that are gone, and widest_ was measured from
  // them, so they are reset before Changed computes the bars.
  top_ = 0;
  left_ = 0;
  widest_ = 0;
  anchor_ = caret_ = 0;
  selected_ = false;
  Changed();
}

}  // namespace ap::ui
