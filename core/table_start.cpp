/*
 * Cuts the first records of a table into cells and decides whether it starts with a header, is a
 * plain list or is neither. FindTableStart goes down the records until one holds a value or names
 * a column; with no header found it may hand them to ListColumns, which judges each column by its
 * share of values. Both ways rest on KindOfValues, and one CellValues object serves the whole
 * search.
 */
#include "table_start.h"

#include <algorithm>
#include <array>

#include "cell_values.h"
#include "email.h"
#include "header_names.h"
#include "phone.h"
#include "table_rows.h"
#include "text_split.h"

namespace ap {

namespace {

// Mixed is enough to end the search for a header, but in ListColumns it adds to the filled cells
// only.
enum class ValueKind { None, Phone, Email, Mixed };

// What the values of a cell are: all plainly phones, all valid addresses, or
// neither; an empty cell is None.
ValueKind KindOfValues(CellValues& values, TextView cell) {
  const std::array<TextView, 1> cells = {cell};
  const std::array<std::size_t, 1> source = {0};
  const auto count = [&](ColumnKind kind, auto valid) {
    std::size_t good = 0, bad = 0;
    for (const TextView value : values.Split(cells, source, kind)) {
      const TextView trimmed = kind == ColumnKind::Email ? AddressOf(value) : Trim(value);
      if (trimmed.empty()) continue;
      (valid(trimmed) ? good : bad) += 1;
    }
    return std::pair{good, bad};
  };
  const auto [phones, notPhones] = count(ColumnKind::Phone, LooksLikePhone);
  // A cell that passes as phones is never tried as addresses; one with a bad piece still is, as
  // each kind is split separately.
  if (phones > 0 && notPhones == 0) return ValueKind::Phone;
  const auto [emails, notEmails] = count(ColumnKind::Email, [](TextView email) { return IsValidEmail(email); });
  if (emails > 0 && notEmails == 0) return ValueKind::Email;
  return phones > 0 || emails > 0 ? ValueKind::Mixed : ValueKind::None;
}

bool NamesAColumn(const FirstRecord& record) {
  return std::any_of(record.cells.begin(), record.cells.end(),
                     [](TextView cell) { return HeaderKind(cell) != ColumnKind::None; });
}

bool HoldsAValue(CellValues& values, const FirstRecord& record) {
  return std::any_of(record.cells.begin(), record.cells.end(),
                     [&values](TextView cell) { return KindOfValues(values, cell) != ValueKind::None; });
}

// The columns in which more than half of the non-empty cells are values of one kind.
TableStart ListColumns(CellValues& values, std::span<const FirstRecord> records) {
  TableStart start{.kind = TableStart::Kind::List};
  for (const FirstRecord& record : records) start.columns = std::max(start.columns, record.cells.size());
  for (std::size_t k = 0; k < start.columns; ++k) {
    std::size_t filled = 0, phones = 0, emails = 0;
    for (const FirstRecord& record : records) {
      if (k >= record.cells.size() || Trim(record.cells[k]).empty()) continue;
      ++filled;
      const ValueKind kind = KindOfValues(values, record.cells[k]);
      phones += kind == ValueKind::Phone;
      emails += kind == ValueKind::Email;
    }
    // With 4 filled cells, 2 phones fall short (4 > 4) and 3 suffice (6 > 4); an empty column
    // gives 0 > 0 and is left out. A cell has one kind, so no column lands in both lists.
    if (2 * phones > filled) start.phoneColumns.push_back(k);
    if (2 * emails > filled) start.emailColumns.push_back(k);
    if (2 * phones > filled || 2 * emails > filled) start.valueRecords = std::max({start.valueRecords, phones, emails});
  }
  if (start.phoneColumns.empty() && start.emailColumns.empty()) return {};
  return start;
}

}  // namespace

std::vector<FirstRecord> ReadFirstRecords(TextView text, char16_t delimiter, std::size_t count) {
  std::vector<FirstRecord> records;
  RowReader reader(text, delimiter);
  FieldSplitter splitter;
  for (TextView row; records.size() < count && reader.Next(row);) {
    const auto& cells = splitter.SplitRecord(row, reader.FromRow(), delimiter);
    records.push_back({StringList(cells.begin(), cells.end()), splitter.openQuotes()});
  }
  return records;
}

TableStart FindTableStart(std::span<const FirstRecord> records) {
  records = records.first(std::min(records.size(), kStartRecords));
  CellValues values;
  for (std::size_t r = 0; r < records.size(); ++r) {
    // Values are looked for before names, so a record with both ends the search and is no header.
    if (HoldsAValue(values, records[r])) break;
    if (NamesAColumn(records[r])) return {.kind = TableStart::Kind::Header, .header = r};
  }
  // A first record that names a column gets here only if it also holds a value, as the loop would
  // have returned it otherwise.
  if (records.empty() || NamesAColumn(records[0])) return {};
  return ListColumns(values, records);
}

}  // namespace ap
