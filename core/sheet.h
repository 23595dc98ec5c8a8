// Workbooks and address books read as rows of cells: the sheets of an .xlsx
// or .ods file, the tables of an HTML page, the cards of a vCard file. Each
// reader streams one row at a time, so a sheet is never held whole.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "cell_row.h"
#include "input_decoding.h"
#include "table_start.h"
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
inline constexpr std::size_t kMaxRowUnits = 1 << 24;            // UTF-16 units of one row's cells together
inline constexpr std::size_t kMaxSheetColumns = 16384;          // Excel's and LibreOffice's widest sheet
inline constexpr std::uint64_t kMaxSheetRows = 1 << 24;         // LibreOffice's longest sheet
inline constexpr std::uint64_t kMaxRepeatedCells = 1ULL << 26;  // cells a sheet may give by repeats
inline constexpr std::uint64_t kMaxRepeatedUnits = 1ULL << 30;  // UTF-16 units of text a sheet may give by repeats

// One sheet (an HTML table, the cards of a vCard file) read as a stream.
// A reader gives no row without cells, unless it has notes; its cells end
// with the last one that holds text.
class SheetRows {
 public:
  virtual ~SheetRows() = default;
  // The next row, its cells valid until the next call; false at the end.
  // Throws TableFileError (Damaged) for bad input.
  virtual bool Next(CellRow& row) = 0;
  // What the rows' positions count to: the size of what the sheet is read from.
  virtual std::uint64_t total() const = 0;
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
  // The first records of every sheet, as FirstRecordsOf reads them, for
  // telling which sheet holds the contacts; by default each sheet's start
  // is read in turn, `stop` looked at between rows.
  virtual std::vector<std::vector<FirstRecord>> FirstRecords(const std::atomic<bool>* stop) const;
  // HTML and vCard: the encoding the text was read in.
  virtual Encoding encoding() const { return Encoding::Utf8; }
  // vCard: how many cards the file holds.
  virtual std::uint64_t cards() const { return 0; }
};

// The first records of a sheet, kStartRecords of them or all it has, as the
// conversion of its rows reads them to tell where its table starts: rows
// that hold text (HoldsText). Throws ConversionStopped once `stop` turns true.
std::vector<FirstRecord> FirstRecordsOf(SheetRows& rows, const std::atomic<bool>* stop = nullptr);

}  // namespace ap
