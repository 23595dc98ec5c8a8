#include "text_controls.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>

#include "core/text_split.h"
#include "wide_text.h"

namespace ap::ui {

StringList RichEditLines(HWND richEdit) {
  // The whole text in one call, paragraphs ended by CR, instead of a message per line.
  GETTEXTLENGTHEX lengthQuery = {GTL_PRECISE | GTL_NUMCHARS, 1200};
  const auto length = static_cast<std::size_t>(SendMessageW(richEdit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthQuery), 0));
  Text text(length + 1, u'\0');
  GETTEXTEX textQuery = {};
  textQuery.cb = static_cast<DWORD>((length + 1) * sizeof(char16_t));
  textQuery.flags = GT_DEFAULT;
  textQuery.codepage = 1200;  // UTF-16
  const auto copied = static_cast<std::size_t>(
      SendMessageW(richEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&textQuery), reinterpret_cast<LPARAM>(text.data())));
  text.resize(std::min(copied, length));

  StringList lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == kCr || text[i] == kLf) {
      lines.emplace_back(TextView(text).substr(start, i - start));
      if (i + 1 < text.size() && text[i] == kCr && text[i + 1] == kLf) ++i;
      start = i + 1;
    }
  }
  return lines;
}

void StreamIntoRichEdit(HWND richEdit, const Text& text) {
  struct Source {
    const char* data;
    std::size_t left;
  } source = {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
  EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0,
                       [](DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* got) -> DWORD {
                         auto* s = reinterpret_cast<Source*>(cookie);
                         auto n = std::min<std::size_t>(static_cast<std::size_t>(size), s->left) & ~std::size_t{1};
                         // Never end a piece between CR and LF: each piece's breaks are read on their own.
                         if (n < s->left && n >= 2 && s->data[n - 2] == '\r' && s->data[n - 1] == 0) n -= 2;
                         std::memcpy(buffer, s->data, n);
                         s->data += n;
                         s->left -= n;
                         *got = static_cast<LONG>(n);
                         return 0;
                       }};
  SendMessageW(richEdit, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
}

Text WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  return ToText(std::wstring_view(text.data(), static_cast<std::size_t>(std::max(copied, 0))));
}

void ClearLines(HWND edit) { SetWindowTextW(edit, L""); }

void AppendLines(HWND edit, const StringList& lines) {
  Text text;
  std::size_t size = 0;
  for (const Text& line : lines) size += line.size() + 2;
  text.reserve(size);
  for (const Text& line : lines) {
    text += line;
    text += u"\r\n";
  }
  const int end = GetWindowTextLengthW(edit);
  SendMessageW(edit, EM_SETSEL, end, end);
  SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WidePtr(text)));
}

StringList EditLines(HWND edit) { return SplitLines(WindowText(edit)); }

void SelectAll(HWND edit) { SendMessageW(edit, EM_SETSEL, 0, -1); }

}  // namespace ap::ui
