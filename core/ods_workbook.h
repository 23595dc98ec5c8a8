// OpenDocument spreadsheets (.ods): the tables of content.xml, their
// repeated rows and cells (a run of empty ones costs nothing, however long),
// values written by their type (numbers as in General format, dates,
// times, booleans) and the text of the others, paragraphs as line breaks.
#pragma once

#include <memory>
#include <string_view>

#include "sheet.h"

namespace ap {

// Throws TableFileError (Damaged) when content.xml is missing or cannot be
// read; ConversionStopped once `stop` turns true while it is read (here, or
// by the sheets opened).
std::unique_ptr<Workbook> OpenOdsWorkbook(std::string_view bytes, const std::atomic<bool>* stop = nullptr);

}  // namespace ap
