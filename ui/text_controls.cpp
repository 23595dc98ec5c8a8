/*
 * Moves text between controls and UTF-16 strings: a rich edit is read and filled through its own
 * messages, other windows through the plain window-text calls. The line readers fetch the whole
 * text first and split it afterwards, so a control is never asked line by line. No state is kept
 * between calls.
 */
#include "text_controls.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>

#include "core/text_split.h"
#include "wide_text.h"

namespace ap::ui {

Text RichEditText(HWND richEdit) {
  GETTEXTLENGTHEX lengthQuery = {GTL_PRECISE | GTL_NUMCHARS, 1200};
  const auto length = static_cast<std::size_t>(SendMessageW(richEdit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0));
  // One unit more than the text, for the NUL the control writes; the resize below drops it again.
  Text text(length + 1, u'\0');
  GETTEXTEX textQuery = {};
  textQuery.cb = static_cast<DWORD>((length + 1) * sizeof(char16_t));
  textQuery.flags = GT_DEFAULT;
  textQuery.codepage = 1200;  // UTF-16
  const auto copied = static_cast<std::size_t>(
      SendMessageW(richEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&textQuery), reinterpret_cast<LPARAM>(text.data())));
  text.resize(std::min(copied, length));
  return text;
}

StringList RichEditLines(HWND richEdit) {
  // The conversion's line rule; a last break, or no text at all, leaves one empty paragraph more.
  const Text text = RichEditText(richEdit);
  StringList lines = SplitLines(text);
  // For example "a\rb\r" splits into two lines, and its two breaks call for a third, empty one.
  if (text.empty() || text.back() == kCr || text.back() == kLf) lines.emplace_back();
  return lines;
}

void StreamIntoRichEdit(HWND richEdit, const Text& text, bool replaceSelection) {
  // The read position lives on this stack frame; that is enough, since SendMessageW returns only
  // after the last callback.
  struct Source {
    const char* data;
    std::size_t left;
  } source = {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
  EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0,
                       [](DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* got) -> DWORD {
                         auto* s = reinterpret_cast<Source*>(cookie);
                         // Rounded down to an even count so that no UTF-16 unit is split: room for
                         // 4095 bytes takes 4094.
                         auto n = std::min<std::size_t>(static_cast<std::size_t>(size), s->left) & ~std::size_t{1};
                         // Never end a piece between CR and LF: each piece's breaks are read on their own.
                         if (n < s->left && n >= 2 && s->data[n - 2] == '\r' && s->data[n - 1] == 0) n -= 2;
                         std::memcpy(buffer, s->data, n);
                         s->data += n;
                         s->left -= n;
                         *got = static_cast<LONG>(n);
                         // Zero reports success; the stream ends once a call hands over no bytes.
                         return 0;
                       }};
  SendMessageW(richEdit, EM_STREAMIN, SF_TEXT | SF_UNICODE | (replaceSelection ? SFF_SELECTION : 0),
               reinterpret_cast<LPARAM>(&stream));
  if (replaceSelection) SendMessageW(richEdit, EM_SCROLLCARET, 0, 0);
}

Text WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The length asked for beforehand may exceed the real one, so the count copied decides.
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  return ToText(std::wstring_view(text.data(), static_cast<std::size_t>(std::max(copied, 0))));
}

StringList WindowLines(HWND window) { return SplitLines(WindowText(window)); }

void SelectAll(HWND edit) { SendMessageW(edit, EM_SETSEL, 0, -1); }

}  // namespace ap::ui
