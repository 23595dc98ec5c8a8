// Office Open XML workbooks (.xlsx, and .xlsm alike): the sheets in the
// workbook's order, their cells from shared strings, inline strings,
// formula results, booleans, errors and numbers, numbers written by their
// cell's format (dates and times as such), and cell places from their
// references.
#pragma once

#include <memory>
#include <string_view>

#include "sheet.h"

namespace ap {

// Throws TableFileError (Damaged) when the package lacks its parts or they
// cannot be read; ConversionStopped once `stop` turns true while a part is
// read (here, or by the sheets opened).
std::unique_ptr<Workbook> OpenXlsxWorkbook(std::string_view bytes, const std::atomic<bool>* stop = nullptr);

}  // namespace ap
