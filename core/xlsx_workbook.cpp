#include "xlsx_workbook.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <future>
#include <type_traits>
#include <unordered_map>
#include <thread>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sheet_values.h"
#include "damaged_file.h"
#include "package_parts.h"
#include "read_ahead.h"
#include "xml_pieces.h"
#include "background_job.h"
#include "row_builder.h"
#include "text_format.h"
#include "text_split.h"
#include "xml_reader.h"
#include "zip_archive.h"

namespace ap {

namespace {

// The workbook part and the styles are small beside the sheets; anything
// larger is not one.
constexpr std::uint64_t kMaxWorkbookPartSize = 64 << 20;

bool IsTrue(std::string_view value) { return value == "1" || value == "true"; }

// Characters XML cannot carry are written _xHHHH_ (a literal "_x" as
// _x005F_x); line breaks CR LF and CR become LF.
void FinishText(Text& text, std::size_t from) {
  const auto hex = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
  };
  std::size_t out = from;
  for (std::size_t i = from; i < text.size();) {
    if (text[i] == u'_' && text.size() - i >= 7 && text[i + 1] == u'x' && text[i + 6] == u'_') {
      const int a = hex(text[i + 2]), b = hex(text[i + 3]), c = hex(text[i + 4]), d = hex(text[i + 5]);
      if (a >= 0 && b >= 0 && c >= 0 && d >= 0) {
        text[out++] = static_cast<char16_t>(a << 12 | b << 8 | c << 4 | d);
        i += 7;
        continue;
      }
    }
    text[out++] = text[i++];
  }
  text.resize(out);
  LineBreaksAsLf(text, from);
}

template <typename Number>
std::optional<Number> ParseNumber(std::string_view text) {
  Number value{};
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// "AB12": the 0-based column of a cell reference's letters, or nullopt.
std::optional<std::size_t> ColumnOfReference(std::string_view reference) {
  std::size_t column = 0, letters = 0;
  for (const char c : reference) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    if (upper < 'A' || upper > 'Z') break;
    column = column * 26 + static_cast<std::size_t>(upper - 'A' + 1);
    if (++letters > 3) return std::nullopt;
  }
  if (letters == 0) return std::nullopt;
  return column - 1;
}

Text ColumnLetters(std::size_t column) {
  Text letters;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char16_t>(u'A' + (n - 1) % 26));
  return letters;
}

// Runs a handler over a whole part.
void ReadPart(const ZipArchive& archive, const ZipEntry& entry, XmlHandler& handler, bool wantsText) {
  const auto source = ReadAhead(archive.Open(entry));
  XmlReader reader(*source, handler, entry.name, wantsText);
  while (reader.Continue()) {
  }
}

const ZipEntry& RequirePart(const ZipArchive& archive, std::string_view part) {
  const ZipEntry* const entry = archive.Find(part);
  if (entry == nullptr) {
    throw Damaged(Concat(u"в книге нет части ", EntryLabel(part)));
  }
  return *entry;
}

struct SheetEntry {
  SheetInfo info;
  std::string part;  // empty when it names none
  bool cells = true;  // a worksheet, not a chart sheet
};

class WorkbookPartHandler : public XmlHandler {
 public:
  void StartElement(XmlName name, const XmlAttributes& attributes) override {
    if (name == "workbookPr") {
      date1904 = IsTrue(attributes.Get("date1904"));
    } else if (name == "sheet") {
      SheetEntry sheet;
      sheet.info.name = Utf16Of(attributes.Get("name"));
      const std::string_view state = attributes.Get("state");
      sheet.info.visible = state.empty() || state == "visible";
      ids.emplace_back(attributes.Get("id"));  // r:id, the only id it has
      sheets.push_back(std::move(sheet));
    }
  }
  void EndElement(XmlName) override {}

  bool date1904 = false;
  std::vector<SheetEntry> sheets;
  std::vector<std::string> ids;
};

// cellXfs: the cell formats that a cell's s attribute counts, by what they
// show; their number formats looked up by id, built-in or from numFmts.
class StylesHandler : public XmlHandler {
 public:
  void StartElement(XmlName name, const XmlAttributes& attributes) override {
    ++depth_;
    if (depth_ == 2 && (name == "numFmts" || name == "cellXfs")) section_ = name.local;
    if (depth_ != 3) return;
    const auto id = ParseNumber<unsigned>(attributes.Get("numFmtId")).value_or(0);
    if (section_ == "numFmts" && name == "numFmt") {
      custom_.insert_or_assign(id, FormatCodeShape(attributes.Get("formatCode")));  // the last of an id counts
    } else if (section_ == "cellXfs" && name == "xf") {
      formats_.push_back(id);
    }
  }
  void EndElement(XmlName) override {
    if (depth_-- == 2) section_.clear();
  }

  std::vector<DateShape> Shapes() const {
    std::vector<DateShape> shapes;
    shapes.reserve(formats_.size());
    for (const unsigned id : formats_) {
      const auto custom = custom_.find(id);
      shapes.push_back(custom != custom_.end() ? custom->second : BuiltinFormatShape(id));
    }
    return shapes;
  }

 private:
  std::size_t depth_ = 0;
  std::string section_;
  std::unordered_map<unsigned, DateShape> custom_;
  std::vector<unsigned> formats_;
};

// The shared strings: one buffer of their text and where each ends.
struct SharedStrings {
  Text text;
  std::vector<std::size_t> ends;
  std::size_t size() const { return ends.size(); }
  bool empty() const { return ends.empty(); }
  TextView operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return TextView(text).substr(begin, ends[i] - begin);
  }
};

// <si> holds a <t>, or rich text runs <r><t>; phonetic runs <rPh> are no part of the text.
class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(SharedStrings& strings) : strings_(strings) {}
  void StartElement(XmlName name, const XmlAttributes& attributes) override {
    if (name == "sst") {
      // A hint only: a hostile count must not reserve memory.
      strings_.ends.reserve(std::min<std::size_t>(ParseNumber<std::size_t>(attributes.Get("uniqueCount")).value_or(0), 1 << 20));
    } else if (name == "si") {
      start_ = strings_.text.size();
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t") {
      inText_ = phonetic_ == 0;
    }
  }
  void EndElement(XmlName name) override {
    if (name == "si") {
      FinishText(strings_.text, start_);
      strings_.ends.push_back(strings_.text.size());
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "t") {
      inText_ = false;
    }
  }
  void Characters(std::string_view text) override {
    if (!inText_) return;
    AppendUtf8AsUtf16(text, strings_.text);
    if (strings_.text.size() - start_ > kMaxCellUnits) {
      throw Damaged(Concat(u"общая строка ", strings_.size() + 1, u" длиннее 1048576 знаков"));
    }
  }

 private:
  SharedStrings& strings_;
  std::size_t start_ = 0;
  int phonetic_ = 0;
  bool inText_ = false;
};

// Parses the pieces of a part (XmlPieces) on threads of their own, as many
// at a time as there are cores, and hands each parsed piece to `take` in
// order; false when the part is not to be read in pieces, or a piece fails,
// or the part's frame (parsed the same way) fails or holds any item: the
// part is to be parsed whole instead, which tells what is wrong where.
template <typename Parse, typename Take>
bool ReadInPieces(const ZipArchive& archive, const ZipEntry& entry, std::string_view container, std::string_view item,
                  const Parse& parse, const Take& take) {
  const unsigned threads = UsableCores();
  if (threads < 2) return false;
  const auto source = ReadAhead(archive.Open(entry));
  XmlPieces pieces(*source, container, item);
  if (!pieces.Start()) return false;
  using Parsed = std::invoke_result_t<const Parse&, const XmlPieces::Piece&>;  // an optional: empty when it failed
  std::deque<std::future<Parsed>> parsing;
  for (bool ended = false; !ended || !parsing.empty();) {
    while (!ended && parsing.size() < 2 * threads) {
      XmlPieces::Piece piece;
      const XmlPieces::Cut cut = pieces.Next(piece);
      if (cut == XmlPieces::Cut::Uncut) return false;
      if (cut == XmlPieces::Cut::End) {
        ended = true;
        break;
      }
      parsing.push_back(StartJob([&parse, piece = std::move(piece)] { return parse(piece); }));
    }
    if (parsing.empty()) break;
    Parsed parsed = parsing.front().get();
    parsing.pop_front();
    if (!parsed) return false;
    take(std::move(*parsed));
  }
  if (pieces.Frame().empty()) return false;
  const Parsed frame = parse({pieces.Frame(), 0});
  return frame && frame->empty();
}

// Rows that are none: a chart sheet's.
class NoRows : public SheetRows {
 public:
  bool Next(CellRow&) override { return false; }
  std::uint64_t total() const override { return 0; }
};

class XlsxWorkbook : public Workbook {
 public:
  XlsxWorkbook(std::string_view bytes, const std::atomic<bool>* stop) : archive_(bytes, stop) {
    std::string main = MainDocumentPart(archive_);
    if (main.empty()) main = "xl/workbook.xml";
    const ZipEntry& workbook = RequirePart(archive_, main);
    WorkbookPartHandler parts;
    {
      const std::string part = archive_.ReadAll(workbook, kMaxWorkbookPartSize);
      MemorySource source(part);
      XmlReader reader(source, parts, workbook.name, false);
      while (reader.Continue()) {
      }
    }
    date1904_ = parts.date1904;
    const std::vector<Relationship> relationships = ReadRelationships(archive_, workbook.name);
    std::unordered_map<std::string, std::size_t> partsTaken;  // a part's name in lower case: its sheet
    for (std::size_t k = 0; k < parts.sheets.size(); ++k) {
      SheetEntry& sheet = parts.sheets[k];
      for (const Relationship& relationship : relationships) {
        if (relationship.id != parts.ids[k]) continue;
        sheet.part = relationship.target;
        sheet.cells = relationship.type.ends_with("/worksheet");
      }
      if (sheet.cells) {
        if (sheet.part.empty()) throw Damaged(Concat(u"лист \"", sheet.info.name, u"\" не указывает на свою часть"));
        RequirePart(archive_, sheet.part);
        // Each sheet has a part of its own; sheets sharing one would have a
        // file of one large part read once for each of them.
        std::string key = sheet.part;
        std::transform(key.begin(), key.end(), key.begin(), [](char c) { return static_cast<char>(LowerLatin(static_cast<unsigned char>(c))); });
        if (const auto [taken, added] = partsTaken.emplace(std::move(key), k); !added) {
          throw Damaged(Concat(u"листы \"", parts.sheets[taken->second].info.name, u"\" и \"", sheet.info.name,
                               u"\" указывают на одну часть"));
        }
      }
      infos_.push_back(sheet.info);
    }
    sheets_ = std::move(parts.sheets);
    if (const std::string styles = TargetOfType(relationships, "styles"); !styles.empty()) {
      if (const ZipEntry* const entry = archive_.Find(styles)) {
        StylesHandler handler;
        ReadPart(archive_, *entry, handler, false);
        shapes_ = handler.Shapes();
      }
    }
    stringsPart_ = TargetOfType(relationships, "sharedStrings");
  }

  FileKind kind() const override { return FileKind::Xlsx; }
  const std::vector<SheetInfo>& sheets() const override { return infos_; }
  std::unique_ptr<SheetRows> Open(std::size_t sheet) const override;

  const ZipArchive& archive() const { return archive_; }
  bool date1904() const { return date1904_; }
  DateShape ShapeOfStyle(std::size_t style) const { return style < shapes_.size() ? shapes_[style] : DateShape::None; }

  // Read when a sheet first needs them, in pieces side by side where they can be.
  const SharedStrings& Strings() const {
    if (strings_) return *strings_;
    SharedStrings strings;
    if (const ZipEntry* const entry = stringsPart_.empty() ? nullptr : archive_.Find(stringsPart_)) {
      const auto parse = [&entry](const XmlPieces::Piece& piece) -> std::optional<SharedStrings> {
        SharedStrings part;
        SharedStringsHandler handler(part);
        MemorySource source(piece.xml);
        try {
          XmlReader reader(source, handler, entry->name);
          while (reader.Continue()) {
          }
        } catch (const TableFileError&) {
          return std::nullopt;
        }
        return part;
      };
      const auto take = [&strings](SharedStrings&& part) {
        const std::size_t base = strings.text.size();
        strings.text += part.text;
        for (const std::size_t end : part.ends) strings.ends.push_back(base + end);
      };
      if (!ReadInPieces(archive_, *entry, "sst", "si", parse, take)) {
        strings = {};
        SharedStringsHandler handler(strings);
        ReadPart(archive_, *entry, handler, true);
      }
    }
    strings_ = std::move(strings);
    return *strings_;
  }

 private:
  ZipArchive archive_;
  bool date1904_ = false;
  std::vector<SheetEntry> sheets_;
  std::vector<SheetInfo> infos_;
  std::vector<DateShape> shapes_;
  std::string stringsPart_;
  mutable std::optional<SharedStrings> strings_;
};

enum class CellType { Number, Shared, Inline, Formula, Boolean, Error, Date };

CellType CellTypeOf(std::string_view t) {
  if (t == "s") return CellType::Shared;
  if (t == "inlineStr") return CellType::Inline;
  if (t == "str") return CellType::Formula;
  if (t == "b") return CellType::Boolean;
  if (t == "e") return CellType::Error;
  if (t == "d") return CellType::Date;
  return CellType::Number;
}

// One worksheet's <sheetData>, a <row> at a time.
// The rows of a worksheet from the events of its part, or of a piece of it
// (XmlPieces): cells placed by their references (a row or cell without
// one follows the previous), their text by their type.
class XlsxRowParser {
 public:
  // In a piece, the rows before its first row with a reference are counted
  // from the piece's start (counted() is false), and their order is the
  // caller's to check.
  XlsxRowParser(const XlsxWorkbook& book, const XmlReader& reader, bool piece)
      : book_(book), strings_(book.Strings()), reader_(reader), piece_(piece), counted_(!piece) {}

  void Start(XmlName name, const XmlAttributes& attributes) {
    if (name == "row") {
      StartRow(attributes.Get("r"));
    } else if (name == "c" && inRow_) {
      std::string_view reference, type, style;
      attributes.ForEach([&](XmlName attribute, std::string_view value) {
        if (attribute == "r") reference = value;
        else if (attribute == "t") type = value;
        else if (attribute == "s") style = value;
      });
      StartCell(reference, type, style);
    } else if (!inCell_) {
      return;
    } else if (name == "v") {
      inValue_ = true;
    } else if (name == "is") {
      inInline_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t") {
      inText_ = inInline_ && phonetic_ == 0 && type_ == CellType::Inline;
    }
  }

  // True when it ends a row with text: number(), counted() and cells() tell it.
  bool End(XmlName name) {
    if (name == "row") {
      inRow_ = false;
      return cells_.HasText();
    }
    if (!inCell_) return false;
    if (name == "c") {
      FinishCell();
    } else if (name == "v") {
      inValue_ = false;
    } else if (name == "is") {
      inInline_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "t") {
      inText_ = false;
    }
    return false;
  }

  void Characters(std::string_view text) {
    if (inValue_) {
      value_ += text;
      if (value_.size() > 4 * kMaxCellUnits) TooLong();
    } else if (inText_) {
      AppendUtf8AsUtf16(text, cells_.text());
      if (cells_.cellSize() > kMaxCellUnits) TooLong();
    }
  }

  std::uint64_t number() const { return number_; }
  bool counted() const { return counted_; }
  RowBuilder& cells() { return cells_; }

 private:
  void StartRow(std::string_view reference) {
    std::uint64_t number = number_ + 1;
    if (!reference.empty()) {
      const auto parsed = ParseNumber<std::uint64_t>(reference);
      if (!parsed || *parsed == 0 || *parsed > kMaxSheetRows) reader_.Fail(Concat(u"неверный номер строки «", Utf16Of(reference.substr(0, 20)), u"»"));
      number = *parsed;
      counted_ = true;
    }
    if (!piece_ && number <= number_) reader_.Fail(Concat(u"строка ", number, u" идёт после строки ", number_));
    if (number > kMaxSheetRows) reader_.Fail(u"строк больше, чем бывает на листе");
    number_ = number;
    inRow_ = true;
    cells_.Clear();
    column_ = std::nullopt;
  }

  void StartCell(std::string_view reference, std::string_view type, std::string_view style) {
    std::size_t column = column_ ? *column_ + 1 : 0;
    if (!reference.empty()) {
      const auto parsed = ColumnOfReference(reference);
      if (!parsed) reader_.Fail(Concat(u"неверная ссылка на ячейку «", Utf16Of(reference.substr(0, 20)), u"»"));
      column = *parsed;
    }
    if (column_ && column <= *column_) reader_.Fail(Concat(u"ячейка ", ColumnLetters(column), number_, u" идёт не по порядку"));
    if (column >= kMaxSheetColumns) reader_.Fail(u"столбцов больше, чем бывает на листе");
    column_ = column;
    type_ = CellTypeOf(type);
    style_ = ParseNumber<std::size_t>(style).value_or(0);
    value_.clear();
    inCell_ = true;
    cells_.StartCell(column);
  }

  void FinishCell() {
    inCell_ = inValue_ = inInline_ = inText_ = false;
    phonetic_ = 0;
    try {
      WriteValue();
      if (cells_.cellSize() > kMaxCellUnits) TooLong();
      cells_.EndCell();
    } catch (const CellTooLong&) {
      TooLong();
    } catch (const RowTooLong&) {
      reader_.Fail(Concat(u"текст строки ", number_, u" длиннее 16777216 знаков"));
    }
  }

  // The cell's text by its type, after what an inline string put there.
  void WriteValue() {
    Text& text = cells_.text();
    switch (type_) {
      case CellType::Shared: {
        if (value_.empty()) break;
        const auto index = ParseNumber<std::size_t>(value_);
        if (!index || *index >= strings_.size()) reader_.Fail(Concat(u"нет общей строки «", Utf16Of(value_.substr(0, 20)), u"»"));
        cells_.Append(strings_[*index]);
        break;
      }
      case CellType::Inline:
        if (cells_.cellSize() == 0) AppendUtf8AsUtf16(value_, text);
        FinishText(text, cells_.cellStart());
        break;
      case CellType::Formula:
      case CellType::Error:
        AppendUtf8AsUtf16(value_, text);
        FinishText(text, cells_.cellStart());
        break;
      case CellType::Boolean:
        if (value_ == "1" || value_ == "0") cells_.Append(value_ == "1" ? kTrueText : kFalseText);
        else AppendUtf8AsUtf16(value_, text);
        break;
      case CellType::Date:
        if (!AppendIsoDate(value_, text)) AppendUtf8AsUtf16(value_, text);
        break;
      case CellType::Number:
        if (value_.empty()) break;
        if (const auto number = ParseNumber<double>(value_); number && std::isfinite(*number)) {
          const DateShape shape = book_.ShapeOfStyle(style_);
          if (shape == DateShape::None || !AppendSerialDate(*number, book_.date1904(), shape, text)) {
            AppendGeneralNumber(*number, text);
          }
        } else {
          AppendUtf8AsUtf16(value_, text);
        }
        break;
    }
  }

  [[noreturn]] void TooLong() const {
    reader_.Fail(Concat(u"ячейка ", ColumnLetters(column_.value_or(0)), number_, u" длиннее 1048576 знаков"));
  }

  const XlsxWorkbook& book_;
  const SharedStrings& strings_;
  const XmlReader& reader_;
  const bool piece_;
  RowBuilder cells_;
  std::uint64_t number_ = 0;  // of the row being read
  bool counted_;              // number_ counts from the sheet's first row
  std::optional<std::size_t> column_;
  CellType type_ = CellType::Number;
  std::size_t style_ = 0;
  std::string value_;  // the <v> of the cell, UTF-8
  int phonetic_ = 0;
  bool inRow_ = false, inCell_ = false, inValue_ = false, inInline_ = false, inText_ = false;
};

// One worksheet's part read whole by one parser, a <row> at a time.
class XlsxSheetRows : public SheetRows, private XmlHandler {
 public:
  XlsxSheetRows(const XlsxWorkbook& book, const ZipEntry& part)
      : source_(ReadAhead(book.archive().Open(part))),
        reader_(*source_, *this, part.name),
        rows_(book, reader_, false),
        size_(part.size) {}

  bool Next(CellRow& row) override {
    ready_ = false;
    while (!ready_ && reader_.Continue()) {
    }
    if (!ready_) return false;
    row.number = rows_.number();
    row.notes.clear();
    row.position = reader_.Position();
    rows_.cells().Emit(row);
    return true;
  }
  std::uint64_t total() const override { return size_; }

 private:
  void StartElement(XmlName name, const XmlAttributes& attributes) override { rows_.Start(name, attributes); }
  void EndElement(XmlName name) override {
    if (rows_.End(name)) {
      ready_ = true;
      reader_.Pause();
    }
  }
  void Characters(std::string_view text) override { rows_.Characters(text); }

  std::unique_ptr<ByteSource> source_;
  XmlReader reader_;
  XlsxRowParser rows_;
  std::uint64_t size_;  // of the part, as its entry declares it
  bool ready_ = false;
};

// The rows of one piece of a worksheet's part, parsed on a thread of its own.
struct ParsedPiece {
  struct Row {
    std::uint64_t number;
    bool counted;  // else counted from the row before the piece
    std::size_t cellsEnd;
  };
  // The cells that hold text, each where it ends in `text` and its column:
  // the empty ones between are given as the row is, costing nothing here.
  struct Cell {
    std::size_t end;
    std::size_t column;
  };
  Text text;
  std::vector<Cell> cells;
  std::vector<Row> rows;
  std::uint64_t end = 0;  // bytes of the part up to the piece's end
  bool failed = false;    // the part is read whole instead: to tell what is wrong where, or a row at a time
};

// A piece's rows are held until they are given: their text is bounded, since
// shared strings can make it any multiple of the piece's own size.
constexpr std::size_t kMaxPieceUnits = std::size_t{8} << 20;

class PieceParser : private XmlHandler {
 public:
  PieceParser(const XlsxWorkbook& book, const XmlPieces::Piece& piece, std::size_t depth, std::string_view part)
      : source_(piece.xml), reader_(source_, *this, part), rows_(book, reader_, true) {
    reader_.StartAtDepth(depth);
    parsed_.end = piece.end;
  }

  ParsedPiece Parse() {
    try {
      while (!parsed_.failed && reader_.Continue()) {
      }
    } catch (const TableFileError&) {
      parsed_.failed = true;
    }
    return std::move(parsed_);
  }

 private:
  void StartElement(XmlName name, const XmlAttributes& attributes) override { rows_.Start(name, attributes); }
  void EndElement(XmlName name) override {
    if (!rows_.End(name)) return;
    rows_.cells().Emit(row_);
    for (std::size_t column = 0; column < row_.cells.size(); ++column) {
      if (row_.cells[column].empty()) continue;
      parsed_.text += row_.cells[column];
      parsed_.cells.push_back({parsed_.text.size(), column});
    }
    parsed_.rows.push_back({rows_.number(), rows_.counted(), parsed_.cells.size()});
    if (parsed_.text.size() > kMaxPieceUnits) {
      parsed_.failed = true;  // read by the one parser instead, a row at a time
      reader_.Pause();
    }
  }
  void Characters(std::string_view text) override { rows_.Characters(text); }

  MemorySource source_;
  XmlReader reader_;
  XlsxRowParser rows_;
  CellRow row_;
  ParsedPiece parsed_;
};

// A worksheet's part cut into pieces of rows that are parsed side by side
// and given in order; a part of another shape, or one that a piece shows to
// be damaged, is read whole from where the pieces left off, so that the
// rows and the refusals are always those of one parser.
class PiecedSheetRows : public SheetRows {
 public:
  PiecedSheetRows(const XlsxWorkbook& book, const ZipEntry& part)
      : book_(book),
        part_(part),
        threads_(UsableCores()),
        source_(ReadAhead(book.archive().Open(part))),
        pieces_(*source_, "sheetData", "row") {
    book.Strings();  // here, while the part inflates: the pieces' parsers share them
    if (threads_ < 2 || !pieces_.Start()) ReadWhole();
  }

  bool Next(CellRow& row) override {
    while (!whole_) {
      if (current_ && given_ < current_->rows.size()) {
        if (Give(row)) return true;
        break;
      }
      if (!TakePiece()) {
        if (!whole_) return false;
        break;
      }
    }
    if (!whole_->Next(row)) return false;
    ++rows_;
    return true;
  }
  std::uint64_t total() const override { return part_.size; }

 private:
  // The next row of the current piece; false, reading the part whole, when
  // its number does not follow the last.
  bool Give(CellRow& row) {
    const ParsedPiece::Row& at = current_->rows[given_];
    const std::uint64_t number = at.counted ? at.number : last_ + at.number;
    if (number <= last_ || number > kMaxSheetRows) {
      ReadWhole();
      return false;
    }
    row.number = last_ = number;
    row.notes.clear();
    row.position = current_->end;
    row.cells.clear();
    std::size_t cell = given_ == 0 ? 0 : current_->rows[given_ - 1].cellsEnd;
    std::size_t start = cell == 0 ? 0 : current_->cells[cell - 1].end;
    for (; cell < at.cellsEnd; ++cell) {
      const ParsedPiece::Cell& given = current_->cells[cell];
      row.cells.resize(given.column, TextView(current_->text.data(), 0));  // the empty cells before it
      row.cells.emplace_back(current_->text.data() + start, given.end - start);
      start = given.end;
    }
    ++given_;
    ++rows_;
    return true;
  }

  // The next parsed piece, with more pieces started meanwhile: as many as
  // there are cores, once the first rows are taken (a sheet's first rows
  // alone are often all that is wanted).
  bool TakePiece() {
    const std::size_t inFlight = std::min<std::size_t>(2 * threads_, taken_ + 1);
    while (!cutEnded_ && parsing_.size() < inFlight) {
      XmlPieces::Piece piece;
      const XmlPieces::Cut cut = pieces_.Next(piece);
      if (cut == XmlPieces::Cut::Uncut) {
        ReadWhole();
        return false;
      }
      if (cut == XmlPieces::Cut::End) {
        cutEnded_ = true;
        break;
      }
      parsing_.push_back(StartJob([this, piece = std::move(piece)] {
        return PieceParser(book_, piece, pieces_.depth() - 1, part_.name).Parse();
      }));
    }
    if (parsing_.empty()) {
      if (!ended_ && !FrameHoldsNoRows()) ReadWhole();
      ended_ = true;
      return false;
    }
    current_.emplace(parsing_.front().get());
    parsing_.pop_front();
    ++taken_;
    given_ = 0;
    if (current_->failed) {
      ReadWhole();
      return false;
    }
    return true;
  }

  // The part without its rows must hold no rows and parse: else the part is read whole.
  bool FrameHoldsNoRows() {
    const std::string& frame = pieces_.Frame();
    if (frame.empty()) return false;
    struct Frame : XmlHandler {
      Frame(const XlsxWorkbook& book, std::string_view bytes, std::string_view part)
          : source(bytes), reader(source, *this, part), rows(book, reader, false) {}
      void StartElement(XmlName name, const XmlAttributes& attributes) override { rows.Start(name, attributes); }
      void EndElement(XmlName name) override { any |= rows.End(name); }
      void Characters(std::string_view text) override { rows.Characters(text); }
      MemorySource source;
      XmlReader reader;
      XlsxRowParser rows;
      bool any = false;
    } check(book_, frame, part_.name);
    try {
      while (check.reader.Continue()) {
      }
    } catch (const TableFileError&) {
      return false;
    }
    return !check.any;
  }

  // From here on the part is read by one parser, past the rows given so far.
  void ReadWhole() {
    parsing_.clear();
    current_.reset();
    source_.reset();  // and the pieces' reader with it
    whole_ = std::make_unique<XlsxSheetRows>(book_, part_);
    CellRow skipped;
    for (std::uint64_t k = 0; k < rows_; ++k) {
      if (!whole_->Next(skipped)) break;
    }
  }

  const XlsxWorkbook& book_;
  const ZipEntry& part_;
  const unsigned threads_;
  std::unique_ptr<ByteSource> source_;
  XmlPieces pieces_;
  std::deque<std::future<ParsedPiece>> parsing_;
  std::optional<ParsedPiece> current_;
  std::size_t given_ = 0;      // rows of the current piece given
  std::size_t taken_ = 0;      // pieces taken
  std::uint64_t last_ = 0;     // the number of the last row given
  std::uint64_t rows_ = 0;     // rows given
  bool cutEnded_ = false, ended_ = false;
  std::unique_ptr<XlsxSheetRows> whole_;  // once the part is read whole
};

std::unique_ptr<SheetRows> XlsxWorkbook::Open(std::size_t sheet) const {
  const SheetEntry& entry = sheets_.at(sheet);
  if (!entry.cells) return std::make_unique<NoRows>();
  return std::make_unique<PiecedSheetRows>(*this, RequirePart(archive_, entry.part));
}

}  // namespace

std::unique_ptr<Workbook> OpenXlsxWorkbook(std::string_view bytes, const std::atomic<bool>* stop) {
  return std::make_unique<XlsxWorkbook>(bytes, stop);
}

}  // namespace ap
