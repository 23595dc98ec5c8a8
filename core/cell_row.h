// A row of a table whose cells come cut already, as a workbook's sheet, an
// HTML table or an address book gives them, and the readers' and the
// conversion's one form of it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "text.h"

namespace ap {

struct CellRow {
  // 1-based row of the sheet. The rows skipped before it held no cell (gaps
  // in a sheet's row numbers, empty rows).
  std::uint64_t number = 0;
  // Left to right; a gap is an empty cell, a line break inside a cell one LF.
  std::vector<TextView> cells;
  std::vector<Text> notes;     // log lines about the row, written before its own
  std::uint64_t position = 0;  // how far the source is read, for the progress
};

// The rows of such a table, one at a time: fills `row` and returns true, or
// returns false at the end. The views of a row may change with the next call.
using NextCellRow = std::function<bool(CellRow& row)>;

// Whether a row is a record of its table: some cell holds more than blanks.
// A row of blanks alone is left out, wherever the table starts.
bool HoldsText(const CellRow& row);

}  // namespace ap
