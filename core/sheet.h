// Workbooks and address books read as rows of cells: the sheets of an .xlsx
// or .ods file, the tables of an HTML page, the cards of a vCard file. Each
// reader streams one row at a time, so a sheet is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "input_decoding.h"
#include "text.h"

namespace ap {

// What a file is, told by its first bytes (DetectFileKind).
enum class FileKind {
  TextTable,  // a table saved as text: CSV, tab-separated
  Xlsx,   // Office Open XML workbook
  Ods,    // OpenDocument spreadsheet
  Html,   // an HTML page with tables, as CRMs save their "Excel" exports
  VCard,  // an address book of vCards
};

// Bounds that no spreadsheet program's file comes near and that keep a
// hostile one from costing more than a real one.
inline constexpr std::size_t kMaxCellUnits = 1 << 20;           // UTF-16 units of one cell
inline constexpr std::size_t kMaxSheetColumns = 16384;          // Excel's and LibreOffice's widest sheet
inline constexpr std::uint64_t kMaxSheetRows = 1 << 24;         // LibreOffice's longest sheet
inline constexpr std::uint64_t kMaxRepeatedCells = 1ULL << 26;  // cells a sheet may give by repeats

struct SheetRow {
  // 1-based row of the sheet. The rows skipped before it held no cell (gaps
  // in a sheet's row numbers, empty rows): a reader gives no row without
  // cells, unless it has notes.
  std::uint64_t number = 0;
  // Left to right, without the empty cells after the last one that holds
  // text; a gap is an empty cell, a line break inside a cell one LF. Valid
  // until the next Next().
  std::vector<TextView> cells;
  // Log lines about this row, to be written before the row's own.
  std::vector<Text> notes;
};

// One sheet (an HTML table, the cards of a vCard file) read as a stream.
class SheetRows {
 public:
  virtual ~SheetRows() = default;
  // The next row; false at the end. Throws TableFileError (Damaged) for bad input.
  virtual bool Next(SheetRow& row) = 0;
};

struct SheetInfo {
  Text name;
  bool visible = true;
};

// A file of sheets. It reads the bytes it was opened on, which must outlive
// it, and it must outlive the rows it opens.
class Workbook {
 public:
  virtual ~Workbook() = default;
  virtual FileKind kind() const = 0;
  // In the workbook's order (HTML: its tables in the page's order; vCard: one).
  virtual const std::vector<SheetInfo>& sheets() const = 0;
  virtual std::unique_ptr<SheetRows> Open(std::size_t sheet) const = 0;
  // HTML and vCard: the encoding the text was read in.
  virtual Encoding encoding() const { return Encoding::Utf8; }
  // vCard: how many cards the file holds.
  virtual std::uint64_t cards() const { return 0; }
};

}  // namespace ap
