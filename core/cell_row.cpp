#include "cell_row.h"

#include <algorithm>

#include "text_split.h"

namespace ap {

bool HoldsText(const CellRow& row) {
  return std::any_of(row.cells.begin(), row.cells.end(), [](TextView cell) { return !Trim(cell).empty(); });
}

}  // namespace ap
