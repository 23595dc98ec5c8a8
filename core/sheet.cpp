/*
 * Collects the opening text rows of a sheet, or of every sheet in a workbook, without reading
 * further than needed.
 */
#include "sheet.h"

#include "conversion_stop.h"

namespace ap {

std::vector<FirstRecord> FirstRecordsOf(SheetRows& rows, const std::atomic<bool>* stop) {
  std::vector<FirstRecord> first;
  CellRow row;
  // The count is tested first, so no row is read beyond the last one wanted.
  while (first.size() < kStartRecords && rows.Next(row)) {
    ThrowIfStopped(stop);
    if (HoldsText(row)) first.push_back({StringList(row.cells.begin(), row.cells.end()), {}});
  }
  return first;
}

std::vector<std::vector<FirstRecord>> Workbook::FirstRecords(const std::atomic<bool>* stop) const {
  std::vector<std::vector<FirstRecord>> first;
  for (std::size_t sheet = 0; sheet < sheets().size(); ++sheet) first.push_back(FirstRecordsOf(*Open(sheet), stop));
  return first;
}

}  // namespace ap
