// A table saved as a file, as the window takes it: dropped on the window,
// named on the command line or chosen in the open dialog.
#pragma once

#include <windows.h>

#include "core/text.h"
#include "processing_command.h"

namespace ap::ui {

// Finds, checks and reads the file on the run's thread, and converts it as
// the core's reader tells (InputFile: a table saved as text, a workbook's
// sheet, an HTML table, an address book); the log's first line names the
// file by its full path and what was read, the next the workbook's other
// sheets with contacts. A file that is not there, cannot be read or is
// refused is refused as the table is opened, before the run begins, with an
// AppError that names the file; damaged text, or a workbook damaged past
// its start, ends the run with one.
TableSource FileSource(Text path);

// The open dialog, for a table file (*.csv;*.txt;*.tsv;*.xlsx;*.ods;*.xls;
// *.htm;*.html;*.vcf, or any file); the path chosen, or empty when the user
// cancelled.
Text ChooseTableFile(HWND owner);

}  // namespace ap::ui
