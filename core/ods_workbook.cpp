#include "ods_workbook.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <optional>
#include <vector>

#include "damaged_file.h"
#include "read_ahead.h"
#include "row_builder.h"
#include "sheet_values.h"
#include "text_format.h"
#include "xml_reader.h"
#include "zip_archive.h"

namespace ap {

namespace {

constexpr std::string_view kContentPart = "content.xml";
// The ends of the namespaces' URIs (urn:oasis:names:tc:opendocument:xmlns:table:1.0 ...).
constexpr std::string_view kOffice = ":office:1.0", kTable = ":table:1.0", kText = ":text:1.0",
                           kStyle = ":style:1.0", kDraw = ":drawing:1.0", kCalcExt = ":calcext:1.0";

bool Is(XmlName name, std::string_view space, std::string_view local) {
  return name == local && name.space.ends_with(space);
}

// A repeat count: 1 when absent or unreadable.
std::uint64_t Repeats(std::string_view text) {
  std::uint64_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || value == 0) return 1;
  return value;
}

// Moves a place on past a run of empty cells or rows; a place past `bound`
// is only ever compared with it, so it stops there.
void Advance(std::uint64_t& place, std::uint64_t count, std::uint64_t bound) {
  place = count > bound - std::min(place, bound) ? bound : place + count;
}

enum class ValueType { Text, Number, Date, Time, Boolean };

// The rows of one table, from the events inside its element: repeated rows
// and cells (a run of empty ones costs nothing, however long), values by
// their type, paragraphs as line breaks. A table, comment or shape inside a
// cell is no part of it.
class OdsTable {
 public:
  explicit OdsTable(const XmlReader& reader) : reader_(reader) {}

  // Inside the table's element.
  void Start(XmlName name, const XmlAttributes& attributes) {
    if (skipping_ > 0) {
      ++skipping_;
      return;
    }
    if (Is(name, kTable, "table")) {
      skipping_ = 1;
    } else if (Is(name, kTable, "table-row")) {
      StartRow(Repeats(attributes.Get("number-rows-repeated", kTable)));
    } else if (Is(name, kTable, "table-cell") || Is(name, kTable, "covered-table-cell")) {
      if (inRow_) StartCell(name.local == "covered-table-cell", attributes);
    } else if (!inCell_) {
      return;
    } else if (Is(name, kOffice, "annotation") || name.space.ends_with(kDraw)) {
      skipping_ = 1;
    } else if (Is(name, kText, "p") || Is(name, kText, "h")) {
      if (paragraphs_++ > 0) Add(kLf);
      ++inParagraph_;
    } else if (inParagraph_ > 0 && Is(name, kText, "s")) {
      const std::uint64_t count = Repeats(attributes.Get("c", kText));
      if (count > kMaxCellUnits) TooLong();
      AddRepeated(static_cast<std::size_t>(count), u' ');
    } else if (inParagraph_ > 0 && Is(name, kText, "tab")) {
      Add(kTab);
    } else if (inParagraph_ > 0 && Is(name, kText, "line-break")) {
      Add(kLf);
    }
  }

  // Inside the table's element. True when it ends a row with text, which
  // Emit then gives, once for each of its repeats.
  bool End(XmlName name) {
    if (skipping_ > 0) {
      --skipping_;
      return false;
    }
    if (Is(name, kTable, "table-row")) {
      return inRow_ && FinishRow();
    }
    if (Is(name, kTable, "table-cell") || Is(name, kTable, "covered-table-cell")) {
      if (inCell_) FinishCell();
    } else if (inCell_ && (Is(name, kText, "p") || Is(name, kText, "h"))) {
      --inParagraph_;
    }
    return false;
  }

  void Characters(std::string_view text) {
    if (!inCell_ || inParagraph_ == 0 || skipping_ > 0) return;
    hasText_ = true;
    if (!collect_) return;
    AppendUtf8AsUtf16(text, cells_.text());
    if (cells_.cellSize() > kMaxCellUnits) TooLong();
  }

  // The row that End told of, as the next of its repeats; false once they are all given.
  bool Emit(CellRow& row) {
    if (repeatsLeft_ == 0) return false;
    --repeatsLeft_;
    row.number = ++number_;
    row.notes.clear();
    cells_.Emit(row);
    return true;
  }

 private:
  void StartRow(std::uint64_t repeats) {
    // Repeats of the row before that were not all given still count.
    Advance(number_, repeatsLeft_, kMaxSheetRows);
    repeatsLeft_ = 0;
    inRow_ = true;
    rowRepeats_ = repeats;
    column_ = 0;
    cells_.Clear();
  }

  void StartCell(bool covered, const XmlAttributes& attributes) {
    inCell_ = true;
    cellRepeats_ = Repeats(attributes.Get("number-columns-repeated", kTable));
    paragraphs_ = inParagraph_ = 0;
    hasText_ = false;
    type_ = ValueType::Text;
    const std::string_view type = attributes.Get("value-type", kOffice);
    if (!covered && attributes.Get("value-type", kCalcExt) != "error") {
      if (type == "float" || type == "percentage" || type == "currency") {
        type_ = ValueType::Number;
        value_ = attributes.Get("value", kOffice);
      } else if (type == "date") {
        type_ = ValueType::Date;
        value_ = attributes.Get("date-value", kOffice);
      } else if (type == "time") {
        type_ = ValueType::Time;
        value_ = attributes.Get("time-value", kOffice);
      } else if (type == "boolean") {
        type_ = ValueType::Boolean;
        value_ = attributes.Get("boolean-value", kOffice);
      }
    }
    // A covered cell (under a merged one) shows nothing; a typed one shows its value.
    collect_ = !covered && column_ < kMaxSheetColumns;
    if (collect_) cells_.StartCell(static_cast<std::size_t>(column_));
  }

  // The row's bound is checked as the cell ends and before each repeat of it is copied.
  void FinishCell() try {
    inCell_ = false;
    if (!collect_) {
      if ((hasText_ || type_ != ValueType::Text) && column_ >= kMaxSheetColumns) {
        reader_.Fail(u"столбцов больше, чем бывает на листе");
      }
      Advance(column_, cellRepeats_, kMaxSheetColumns);
      return;
    }
    const std::size_t start = cells_.cellStart();
    try {
      WriteValue();
    } catch (const CellTooLong&) {
      TooLong();
    }
    if (cells_.cellSize() == 0) {
      cells_.Discard();
      Advance(column_, cellRepeats_, kMaxSheetColumns);
      return;
    }
    cells_.EndCell();
    if (cellRepeats_ > 1) {
      if (cellRepeats_ > kMaxSheetColumns - column_) reader_.Fail(u"столбцов больше, чем бывает на листе");
      CountRepeated(cellRepeats_ - 1);
      const Text cell = cells_.text().substr(start);
      for (std::uint64_t k = 1; k < cellRepeats_; ++k) {
        cells_.StartCell(static_cast<std::size_t>(column_ + k));
        cells_.Append(cell);
        cells_.EndCell();
      }
    }
    column_ += cellRepeats_;
  } catch (const RowTooLong&) {
    RowTooLongHere();
  }

  // A typed cell's value in place of the text it shows.
  void WriteValue() {
    Text& text = cells_.text();
    const std::size_t start = cells_.cellStart();
    Text value;
    bool written = false;
    switch (type_) {
      case ValueType::Text: return;
      case ValueType::Number: {
        double number = 0;
        const auto result = std::from_chars(value_.data(), value_.data() + value_.size(), number);
        if (result.ec == std::errc() && result.ptr == value_.data() + value_.size() && std::isfinite(number)) {
          AppendGeneralNumber(number, value);
          written = true;
        }
        break;
      }
      case ValueType::Date: written = AppendIsoDate(value_, value); break;
      case ValueType::Time: written = AppendIsoTime(value_, value); break;
      case ValueType::Boolean:
        if (value_ == "true" || value_ == "false") {
          value = value_ == "true" ? kTrueText : kFalseText;
          written = true;
        }
        break;
    }
    if (!written) return;  // the text it shows, then
    text.resize(start);
    cells_.Append(value);
  }

  bool FinishRow() {
    inRow_ = false;
    if (!cells_.HasText()) {
      Advance(number_, rowRepeats_, kMaxSheetRows);
      return false;
    }
    if (rowRepeats_ > kMaxSheetRows - number_) reader_.Fail(u"строк больше, чем бывает на листе");
    CellRow probe;
    cells_.Emit(probe);
    CountRepeated((rowRepeats_ - 1) * probe.cells.size(), (rowRepeats_ - 1) * cells_.text().size());
    repeatsLeft_ = rowRepeats_;
    return true;
  }

  // A repeat is a copy made here: like an archive's inflating, what copies
  // give is bounded, so that a small file cannot ask for endless work.
  void CountRepeated(std::uint64_t cells, std::uint64_t units = 0) {
    repeated_ += cells;
    repeatedUnits_ += units;
    if (repeated_ > kMaxRepeatedCells) reader_.Fail(u"повторённых ячеек больше, чем бывает на листе");
    if (repeatedUnits_ > kMaxRepeatedUnits) reader_.Fail(u"повторы дают больше 1073741824 знаков текста");
  }

  void Add(char16_t unit) { AddRepeated(1, unit); }
  void AddRepeated(std::size_t count, char16_t unit) {
    hasText_ = true;
    if (!collect_) return;
    try {
      cells_.AppendRepeated(count, unit);
    } catch (const CellTooLong&) {
      TooLong();
    } catch (const RowTooLong&) {
      RowTooLongHere();
    }
  }

  [[noreturn]] void TooLong() const { reader_.Fail(u"ячейка длиннее 1048576 знаков"); }
  [[noreturn]] void RowTooLongHere() const { reader_.Fail(Concat(u"текст строки ", number_ + 1, u" длиннее 16777216 знаков")); }

  const XmlReader& reader_;
  RowBuilder cells_;
  std::size_t skipping_ = 0;  // depth inside what is no part of the table
  bool inRow_ = false, inCell_ = false;
  std::uint64_t number_ = 0;  // the last row given, or passed over
  std::uint64_t rowRepeats_ = 1, cellRepeats_ = 1, repeatsLeft_ = 0, repeated_ = 0, repeatedUnits_ = 0;
  std::uint64_t column_ = 0;  // of the cell being read
  std::size_t paragraphs_ = 0, inParagraph_ = 0;
  bool hasText_ = false, collect_ = false;
  ValueType type_ = ValueType::Text;
  std::string value_;
};

// Where content.xml's tables stand: the spreadsheet's element, and the
// tables directly inside it (others are inside cells).
class TablePlaces {
 public:
  // Before a start tag's event is handled; true when it starts a table of
  // the spreadsheet.
  bool Start(XmlName name) {
    ++depth_;
    if (table_ != 0) return false;
    if (Is(name, kOffice, "spreadsheet")) spreadsheet_ = depth_;
    if (spreadsheet_ == 0 || depth_ != spreadsheet_ + 1 || !Is(name, kTable, "table")) return false;
    table_ = depth_;
    return true;
  }
  // Before an end tag's event is handled; true when it ends the table.
  bool End() {
    const std::size_t depth = depth_--;
    if (depth == spreadsheet_) spreadsheet_ = 0;
    if (depth != table_) return false;
    table_ = 0;
    return true;
  }
  // Whether events are inside a table's element (not the element itself).
  bool InTable() const { return table_ != 0 && depth_ > table_; }

 private:
  std::size_t depth_ = 0, spreadsheet_ = 0, table_ = 0;
};

struct TableEntry {
  Text name;
  std::string style;
  std::vector<FirstRecord> first;
};

// One pass over content.xml: its tables, the table styles that hide them,
// and each table's first records, so that a large part is not read once for
// the sheets and again for each sheet's start.
class ContentOutline : private XmlHandler {
 public:
  ContentOutline(const ZipArchive& archive, const ZipEntry& content)
      : source_(ReadAhead(archive.Open(content))), reader_(*source_, *this, content.name, true, true) {
    while (reader_.Continue()) {
    }
  }

  std::vector<TableEntry> tables;
  std::set<std::string> hiddenStyles;

 private:
  void StartElement(XmlName name, const XmlAttributes& attributes) override {
    if (places_.Start(name)) {
      tables.push_back({Utf16Of(attributes.Get("name", kTable)), std::string(attributes.Get("style-name", kTable)), {}});
      table_.emplace(reader_);
    } else if (places_.InTable()) {
      if (table_) table_->Start(name, attributes);
    } else if (Is(name, kStyle, "style")) {
      style_ = attributes.Get("family", kStyle) == "table" ? attributes.Get("name", kStyle) : "";
    } else if (Is(name, kStyle, "table-properties") && !style_.empty() && attributes.Get("display", kTable) == "false") {
      hiddenStyles.insert(style_);
    }
  }

  void EndElement(XmlName name) override {
    const bool inTable = places_.InTable();
    if (places_.End()) {
      table_.reset();
    } else if (inTable) {
      if (table_ && table_->End(name)) TakeRows();
    } else if (Is(name, kStyle, "style")) {
      style_.clear();
    }
  }

  void Characters(std::string_view text) override {
    if (table_ && places_.InTable()) table_->Characters(text);
  }

  // The rows just ended, up to the records a table's start is told by; the
  // rest of the table is passed over.
  void TakeRows() {
    std::vector<FirstRecord>& first = tables.back().first;
    while (first.size() < kStartRecords && table_->Emit(row_)) {
      if (HoldsText(row_)) first.push_back({StringList(row_.cells.begin(), row_.cells.end()), {}});
    }
    if (first.size() == kStartRecords) table_.reset();
  }

  std::unique_ptr<ByteSource> source_;
  XmlReader reader_;
  TablePlaces places_;
  std::optional<OdsTable> table_;  // of the table whose first rows are read
  CellRow row_;
  std::string style_;
};

class OdsWorkbook : public Workbook {
 public:
  OdsWorkbook(std::string_view bytes, const std::atomic<bool>* stop) : archive_(bytes, stop) {
    content_ = archive_.Find(kContentPart);
    if (content_ == nullptr) throw Damaged(u"в книге нет части content.xml");
    ContentOutline outline(archive_, *content_);
    for (TableEntry& table : outline.tables) {
      sheets_.push_back({table.name, !outline.hiddenStyles.contains(table.style)});
      first_.push_back(std::move(table.first));
    }
  }

  FileKind kind() const override { return FileKind::Ods; }
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }
  std::unique_ptr<SheetRows> Open(std::size_t sheet) const override;
  std::vector<std::vector<FirstRecord>> FirstRecords(const std::atomic<bool>*) const override { return first_; }

 private:
  ZipArchive archive_;
  const ZipEntry* content_ = nullptr;
  std::vector<SheetInfo> sheets_;
  std::vector<std::vector<FirstRecord>> first_;
};

// The rows of one table of content.xml, read from the start of the part.
class OdsSheetRows : public SheetRows, private XmlHandler {
 public:
  OdsSheetRows(const ZipArchive& archive, const ZipEntry& content, std::size_t table)
      : source_(ReadAhead(archive.Open(content))),
        reader_(*source_, *this, content.name, true, true),
        rows_(reader_),
        wanted_(table),
        size_(content.size) {}

  bool Next(CellRow& row) override {
    while (!rows_.Emit(row)) {
      if (done_ || !reader_.Continue()) return false;
    }
    row.position = reader_.Position();
    return true;
  }
  std::uint64_t total() const override { return size_; }

 private:
  void StartElement(XmlName name, const XmlAttributes& attributes) override {
    if (places_.Start(name)) {
      inWanted_ = tables_++ == wanted_;
    } else if (inWanted_ && places_.InTable()) {
      rows_.Start(name, attributes);
    }
  }

  void EndElement(XmlName name) override {
    const bool inTable = places_.InTable();
    if (places_.End()) {
      if (!inWanted_) return;
      inWanted_ = false;
      done_ = true;
      reader_.Pause();  // the rest of the part is other tables'
    } else if (inWanted_ && inTable && rows_.End(name)) {
      reader_.Pause();
    }
  }

  void Characters(std::string_view text) override {
    if (inWanted_) rows_.Characters(text);
  }

  std::unique_ptr<ByteSource> source_;
  XmlReader reader_;
  OdsTable rows_;
  TablePlaces places_;
  std::size_t wanted_, tables_ = 0;
  std::uint64_t size_;  // of content.xml, as its entry declares it
  bool inWanted_ = false, done_ = false;
};

std::unique_ptr<SheetRows> OdsWorkbook::Open(std::size_t sheet) const {
  if (sheet >= sheets_.size()) throw std::out_of_range("no such sheet");
  return std::make_unique<OdsSheetRows>(archive_, *content_, sheet);
}

}  // namespace

std::unique_ptr<Workbook> OpenOdsWorkbook(std::string_view bytes, const std::atomic<bool>* stop) {
  return std::make_unique<OdsWorkbook>(bytes, stop);
}

}  // namespace ap
