// Reading and writing the text of the input area (rich edit) and of windows.
#pragma once

#include <windows.h>

#include "core/text.h"

namespace ap::ui {

// The whole text of a rich-edit control in one call, its paragraphs ended by
// CR: what its lines joined would give, as the conversion reads it.
Text RichEditText(HWND richEdit);

// The lines of a rich-edit control, one per paragraph (it does not wrap):
// content with k line breaks gives k + 1 lines.
StringList RichEditLines(HWND richEdit);

// Loads plain text into a rich-edit control as a stream: the quick way for a
// large table (some rich edits insert text set whole in quadratic time).
// With `replaceSelection` the text takes the selection's place, as a paste.
void StreamIntoRichEdit(HWND richEdit, const Text& text, bool replaceSelection = false);

Text WindowText(HWND window);
// A window's text as lines, without the empty line after a last break.
StringList WindowLines(HWND window);

void SelectAll(HWND edit);

}  // namespace ap::ui
