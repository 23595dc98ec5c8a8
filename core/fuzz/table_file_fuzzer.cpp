// The file reader on any bytes: it tells their format or refuses them, and
// converts what it reads without a fault, to the same bytes at any stretch
// size. And any cells written as a ";", "," or tab file by its rules, quoted
// where they must be, read back as the same cells.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/fuzz/fuzz_input.h"
#include "core/table_conversion.h"
#include "core/table_file.h"
#include "core/table_rows.h"
#include "core/text_format.h"
#include "core/tests/support/list_conversion.h"
#include "core/utf8.h"

using namespace ap;
using fuzz::Require;

namespace {

void ReadsAnyBytes(std::string_view bytes) {
  TableFormat format;
  try {
    format = DetectTableFormat(bytes);
  } catch (const TableFileError& error) {
    Require(error.reason() == TableFileError::Reason::DamagedText && error.offset() < bytes.size());
    return;
  }
  Require(format.markSize <= format.tableStart && format.tableStart <= bytes.size());
  testing::StringSink rows, log, rowsInStretches, logInStretches;
  ConvertTableFile(bytes, format, rows, log, {.threads = 1});  // no thread per input
  ConvertTableFile(bytes, format, rowsInStretches, logInStretches, {.stretchUnits = 5, .threads = 1});
  Require(rows.text == rowsInStretches.text && log.text == logInStretches.text);
}

// Cells from the units of the text: 1 ends a cell, 2 a row; CR and LF are
// line breaks; no NUL, no lone surrogates (UTF-8 has no form for them), no
// more line breaks in a cell than a quoted field may hold, and in a tab file
// no tab in a cell that holds a line break.
std::vector<StringList> CellsOf(TextView text, char16_t delimiter) {
  std::vector<StringList> rows;
  Text cell;
  StringList row;
  std::size_t breaks = 0;
  const auto endCell = [&] {
    if (delimiter == kTab && cell.find_first_of(u"\r\n") != Text::npos) std::replace(cell.begin(), cell.end(), kTab, u'x');
    row.push_back(cell);
    cell.clear();
    breaks = 0;
  };
  for (char16_t c : text) {
    if (c == 1) {
      endCell();
      continue;
    }
    if (c == 2) {
      endCell();
      rows.push_back(row);
      row.clear();
      continue;
    }
    if (c == 0 || (c >= 0xD800 && c <= 0xDFFF)) c = u'ы';
    if ((c == kCr || c == kLf) && ++breaks > kMaxBreaksInQuotes) c = u'x';
    cell += c;
  }
  return rows;
}

// The cell as the reader gives it back: each line break one LF.
Text ReadBack(TextView cell) {
  Text text;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == kCr && i + 1 < cell.size() && cell[i + 1] == kLf) ++i;
    text += cell[i] == kCr ? kLf : cell[i];
  }
  return text;
}

void CellsComeBack(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return;
  const char16_t delimiter = data[0] % 3 == 0 ? u';' : data[0] % 3 == 1 ? u',' : kTab;
  const TextView lineBreaks[] = {u"\r\n", u"\n", u"\r"};
  const TextView lineBreak = lineBreaks[data[1] % 3];
  const bool quoteAll = data[1] & 4;
  const std::vector<StringList> rows = CellsOf(fuzz::TextFromBytes(data + 2, size - 2), delimiter);

  Text file = Concat(u"sep=", TextView(&delimiter, 1), lineBreak);
  for (const StringList& row : rows) {
    for (std::size_t k = 0; k < row.size(); ++k) {
      if (k > 0) file += delimiter;
      // A row of one empty cell is quoted: unquoted, it is an empty line, a row of no cells.
      testing::AppendCsvCell(file, row[k], delimiter, quoteAll || (row.size() == 1 && row[k].empty()));
    }
    file += lineBreak;
  }
  const testing::FileCells read = testing::ReadFileCells(ToUtf8(file));
  Require(read.format.delimiter == delimiter);
  Require(read.rows.size() == rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    Require(read.rows[r].size() == rows[r].size());
    for (std::size_t k = 0; k < rows[r].size(); ++k) Require(read.rows[r][k] == ReadBack(rows[r][k]));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadsAnyBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  CellsComeBack(data, size);
  return 0;
}
