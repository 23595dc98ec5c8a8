// What the workbook fuzz targets share: any rows read from any bytes, and
// parts of a package cut out of one input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fuzz/fuzz_input.h"
#include "core/sheet.h"
#include "core/table_file.h"

namespace ap::fuzz {

// Every row of every sheet, checking what a row promises: numbers that
// grow, no cell or row longer than its bound, no empty cell at a row's end, no row
// without cells or notes. A refusal must be a TableFileError.
inline void ReadEverySheet(const Workbook& book) {
  for (std::size_t sheet = 0; sheet < book.sheets().size(); ++sheet) {
    const auto rows = book.Open(sheet);
    CellRow row;
    std::uint64_t last = 0;
    while (rows->Next(row)) {
      Require(row.number > last);
      last = row.number;
      Require(!row.cells.empty() || !row.notes.empty());
      Require(row.cells.empty() || !row.cells.back().empty());
      Require(row.cells.size() <= kMaxSheetColumns);
      std::size_t units = 0;
      for (const TextView cell : row.cells) {
        Require(cell.size() <= kMaxCellUnits);
        units += cell.size();
      }
      Require(units <= kMaxRowUnits);
    }
  }
}

// The input cut at its NULs (which XML never holds) into `count` parts; the
// missing ones are empty.
inline std::vector<std::string> Parts(std::string_view bytes, std::size_t count) {
  std::vector<std::string> parts(count);
  for (std::size_t k = 0; k < count && !bytes.empty(); ++k) {
    const std::size_t end = k + 1 < count ? bytes.find('\0') : std::string_view::npos;
    parts[k] = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return parts;
}

}  // namespace ap::fuzz
