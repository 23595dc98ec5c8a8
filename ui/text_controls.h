// Reading and writing the text of the input area (rich edit) and the log area (edit).
#pragma once

#include <windows.h>

#include "core/text.h"

namespace ap::ui {

// The lines of a rich-edit control, one per paragraph (it does not wrap):
// content with k line breaks gives k + 1 lines.
StringList RichEditLines(HWND richEdit);

// Loads plain text into a rich-edit control as a stream: the quick way for a
// large table (some rich edits insert text set whole in quadratic time).
void StreamIntoRichEdit(HWND richEdit, const Text& text);

Text WindowText(HWND window);

// The log area holds each line followed by CR LF.
void ClearLines(HWND edit);
void AppendLines(HWND edit, const StringList& lines);
StringList EditLines(HWND edit);  // without the empty line after the last break

void SelectAll(HWND edit);

}  // namespace ap::ui
