#include "sheet.h"

namespace ap {

std::vector<FirstRecord> FirstRecordsOf(SheetRows& rows) {
  std::vector<FirstRecord> first;
  CellRow row;
  while (first.size() < kStartRecords && rows.Next(row)) {
    if (HoldsText(row)) first.push_back({StringList(row.cells.begin(), row.cells.end()), {}});
  }
  return first;
}

std::vector<std::vector<FirstRecord>> Workbook::FirstRecords() const {
  std::vector<std::vector<FirstRecord>> first;
  for (std::size_t sheet = 0; sheet < sheets().size(); ++sheet) first.push_back(FirstRecordsOf(*Open(sheet)));
  return first;
}

}  // namespace ap
