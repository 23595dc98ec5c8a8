// Where a table starts among its first records. Exports often put a title
// and a blank line above the header; a plain column of numbers or addresses
// has no header at all. The header is the first of the first records, above
// any record that holds a phone or an e-mail value, that names a phone or an
// e-mail column; the records above it are left out. When none does, the
// columns whose values are mostly phones or mostly addresses make a list
// without a header.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "text.h"

namespace ap {

// How many of the first records are examined.
inline constexpr std::size_t kStartRecords = 10;

// One of the first records, read ahead of the rest of the table.
struct FirstRecord {
  StringList cells;                     // a line break inside a cell as one LF
  std::vector<std::size_t> openQuotes;  // the cells whose opening quote was left open (FieldSplitter)
};

// The first `count` records of a table's text (all it has, if fewer), cut
// with `delimiter`. The text must go on past them as far as ScanHorizon
// reaches, or to the table's end.
std::vector<FirstRecord> ReadFirstRecords(TextView text, char16_t delimiter, std::size_t count = kStartRecords);

struct TableStart {
  enum class Kind {
    Header,  // the record `header`, below `header` title lines
    List,    // no header: every record is a data row
    None,    // neither: no phone or e-mail column
  };
  Kind kind = Kind::None;
  std::size_t header = 0;
  // For a list: the columns of its phones and of its addresses, in column
  // order, and how many columns it has (the most cells of a record examined).
  std::vector<std::size_t> phoneColumns, emailColumns;
  std::size_t columns = 0;
  // For a list: in how many of the records examined its fullest column
  // holds a value of its kind.
  std::size_t valueRecords = 0;
};

// `records` are the table's first records, kStartRecords of them or all
// there are (any after them are not looked at).
TableStart FindTableStart(std::span<const FirstRecord> records);

}  // namespace ap
