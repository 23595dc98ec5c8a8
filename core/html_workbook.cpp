#include "html_workbook.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "charset_names.h"
#include "conversion_stop.h"
#include "damaged_file.h"
#include "html_markup.h"
#include "row_builder.h"
#include "table_file.h"
#include "text_format.h"

namespace ap {

namespace {

// How far into the file a charset is looked for.
constexpr std::size_t kCharsetProbe = 64 * 1024;
// Browsers' own bounds for spans.
constexpr std::uint64_t kMaxColspan = 1000, kMaxRowspan = 65534;
// Tables in cells of tables: deeper than a browser builds a page (its tree
// stops at 512 elements, and each such table takes four: table, tbody, tr, td).
constexpr std::size_t kMaxTableDepth = 128;

// Tags that end the row, and with it the cell, they stand in.
constexpr std::initializer_list<std::u16string_view> kRowGroups = {u"thead", u"tbody", u"tfoot", u"caption", u"colgroup"};

constexpr std::array<std::u16string_view, 17> kBlockElements = {
    u"p",  u"div", u"li", u"ul", u"ol", u"dl", u"dt", u"dd", u"h1", u"h2", u"h3",
    u"h4", u"h5",  u"h6", u"blockquote", u"pre", u"hr"};

bool IsAny(TextView name, std::initializer_list<std::u16string_view> names) {
  return std::any_of(names.begin(), names.end(), [name](std::u16string_view n) { return SameHtmlName(name, n); });
}

bool IsBlock(TextView name) {
  return std::any_of(kBlockElements.begin(), kBlockElements.end(), [name](std::u16string_view n) { return SameHtmlName(name, n); });
}

bool IsCollapsible(char16_t c) { return c == u' ' || c == kTab || c == kLf || c == kCr || c == u'\f'; }
// Trimmed off a cell's ends: blanks, line breaks and no-break spaces (a
// cell of "&nbsp;" is an empty one).
bool IsTrimmed(char16_t c) { return c == u' ' || c == kLf || c == 0x00A0; }

std::string Lowered(TextView text) {
  std::string ascii;
  for (const char16_t c : text) ascii += c < 0x80 ? static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c) : '?';
  return ascii;
}

// The charset an XML declaration or a <meta> names, read from the first
// bytes as ASCII. A page readable so is no UTF-16, whatever it says.
std::optional<Encoding> DeclaredCharset(std::string_view bytes) {
  const std::string_view probe = bytes.substr(0, kCharsetProbe);
  Text prefix(probe.begin(), probe.end());
  for (char16_t& c : prefix) c &= 0xFF;
  std::optional<Encoding> declared;
  if (probe.starts_with("<?xml")) {
    if (const auto name = XmlDeclaredEncoding(probe.substr(0, probe.find("?>")))) declared = EncodingOfCharset(*name);
  }
  HtmlScanner scanner(prefix);
  for (HtmlScanner::Piece piece; !declared && (piece = scanner.Next()) != HtmlScanner::Piece::End;) {
    if (piece != HtmlScanner::Piece::Tag || scanner.tag().end) continue;
    const HtmlTag& tag = scanner.tag();
    if (IsAny(tag.name, {u"table", u"body"})) break;
    if (!SameHtmlName(tag.name, u"meta")) continue;
    if (const auto charset = HtmlAttribute(tag.attributes, u"charset")) {
      declared = EncodingOfCharset(Lowered(*charset));
    } else if (const auto content = HtmlAttribute(tag.attributes, u"content")) {
      const std::string lowered = Lowered(*content);
      const std::size_t at = lowered.find("charset=");
      if (at != std::string::npos) {
        const std::string_view rest = std::string_view(lowered).substr(at + 8);
        declared = EncodingOfCharset(rest.substr(0, rest.find_first_of("; \"'")));
      }
    }
  }
  if (declared == Encoding::Utf16Le || declared == Encoding::Utf16Be) declared = Encoding::Utf8;
  return declared;
}

// A caption holds tables as a cell does: a <table> in it nests.
bool OpensCell(const HtmlTag& tag) { return !tag.end && IsAny(tag.name, {u"td", u"th", u"caption"}); }
bool EndsCell(const HtmlTag& tag) {
  return (tag.end && IsAny(tag.name, {u"td", u"th", u"caption"})) || SameHtmlName(tag.name, u"tr") ||
         IsAny(tag.name, kRowGroups);
}

// Where a table's content lies in the page's text: from after its start tag
// to after its end tag, or to the start of the table that ends it.
struct TablePlace {
  std::size_t start = 0, end = 0;
};

// Every table of the page in the page's order, found in one pass. As in a
// browser, a <table> inside a cell is a table of its own within that cell,
// and one anywhere else in a table ends that table and begins the next;
// </table> ends the innermost table, and the page's end all that are open.
// Throws ConversionStopped once `stop` turns true.
std::vector<TablePlace> FindTables(TextView text, const std::atomic<bool>* stop) {
  struct Open {
    std::size_t index;
    bool inCell;
  };
  std::vector<TablePlace> tables;
  std::vector<Open> open;
  HtmlScanner scanner(text);
  for (std::size_t before = 0;; before = scanner.position()) {
    const HtmlScanner::Piece piece = scanner.Next();
    if (piece == HtmlScanner::Piece::End) break;
    ThrowIfStopped(stop);
    if (piece != HtmlScanner::Piece::Tag) continue;
    const HtmlTag& tag = scanner.tag();
    if (!SameHtmlName(tag.name, u"table")) {
      if (!open.empty()) open.back().inCell = OpensCell(tag) || (open.back().inCell && !EndsCell(tag));
      continue;
    }
    if (tag.end) {
      if (!open.empty()) {
        tables[open.back().index].end = scanner.position();
        open.pop_back();
      }
      continue;
    }
    if (!open.empty() && !open.back().inCell) {
      tables[open.back().index].end = before;
      open.pop_back();
    }
    if (open.size() == kMaxTableDepth) {
      throw Damaged(Concat(u"таблица ", tables.size() + 1, u": таблицы вложены глубже ", kMaxTableDepth, u" уровней"));
    }
    open.push_back({tables.size(), false});
    tables.push_back({scanner.position(), text.size()});
  }
  return tables;
}

class HtmlRows : public SheetRows {
 public:
  HtmlRows(TextView text, const std::vector<TablePlace>& tables, std::size_t index)
      : text_(text), tables_(tables), scanner_(text, tables[index].start), end_(tables[index].end), index_(index) {}

  bool Next(CellRow& row) override {
    if (ready_) {
      ready_ = false;
      cells_.Clear();  // the cells handed out last time
    }
    while (!done_ && !ready_) {
      const HtmlScanner::Piece piece = scanner_.position() < end_ ? scanner_.Next() : HtmlScanner::Piece::End;
      switch (piece) {
        case HtmlScanner::Piece::Characters:
          if (inCell_) AddText(scanner_.text());
          break;
        case HtmlScanner::Piece::Tag:
          OnTag(scanner_.tag());
          break;
        case HtmlScanner::Piece::End:
          FinishRow();
          done_ = true;
          break;
      }
    }
    if (!ready_) return false;
    row.number = readyNumber_;
    row.notes.clear();
    row.position = scanner_.position();
    cells_.Emit(row);
    return true;
  }
  std::uint64_t total() const override { return text_.size(); }

 private:
  void OnTag(const HtmlTag& tag) {
    if (SameHtmlName(tag.name, u"table")) {
      if (!tag.end) SkipInnerTable();  // an end tag here is this table's own, where end_ stops the reading
      return;
    }
    if (SameHtmlName(tag.name, u"tr")) {
      FinishRow();
      if (!tag.end) StartRow();
    } else if (IsAny(tag.name, {u"td", u"th"})) {
      if (tag.end) {
        FinishCell();
      } else {
        StartCell(std::clamp<std::uint64_t>(HtmlNumber(HtmlAttribute(tag.attributes, u"colspan").value_or(u"")).value_or(1), 1, kMaxColspan),
                  std::clamp<std::uint64_t>(HtmlNumber(HtmlAttribute(tag.attributes, u"rowspan").value_or(u"")).value_or(1), 1, kMaxRowspan));
      }
    } else if (IsAny(tag.name, kRowGroups)) {
      FinishRow();
    } else if (inCell_ && SameHtmlName(tag.name, u"br") && !tag.end) {
      Guard([&] { cells_.Append(kLf); });
      pendingSpace_ = pendingBreak_ = false;
    } else if (inCell_ && IsBlock(tag.name)) {
      pendingBreak_ |= cells_.cellSize() > 0 && cells_.text().back() != kLf;
    }
  }

  // A table that starts inside this one's range stands in a cell of it: a
  // sheet of its own, no part of this one, and passed over whole.
  void SkipInnerTable() {
    const auto inner = std::lower_bound(tables_.begin(), tables_.end(), scanner_.position(),
                                        [](const TablePlace& table, std::size_t start) { return table.start < start; });
    if (inner != tables_.end() && inner->start == scanner_.position()) scanner_ = HtmlScanner(text_, inner->end);
  }

  void StartRow() {
    inRow_ = true;
    ++number_;
    column_ = 0;
  }

  void StartCell(std::uint64_t colspan, std::uint64_t rowspan) {
    FinishCell();
    if (!inRow_) StartRow();
    while (column_ < spans_.size() && spans_[column_] > 0) ++column_;  // taken by a cell above
    if (column_ + colspan > kMaxSheetColumns) Fail(u"столбцов больше, чем бывает на листе");
    if (spans_.size() < column_ + colspan) spans_.resize(column_ + colspan, 0);
    std::fill_n(spans_.begin() + static_cast<std::ptrdiff_t>(column_), colspan, rowspan);
    cells_.StartCell(column_);
    column_ += colspan;
    inCell_ = true;
    pendingSpace_ = pendingBreak_ = false;
  }

  // Blanks collapse to one, and none is kept at a cell's start or around a line break.
  void AddText(TextView raw) {
    decoded_.clear();
    AppendHtmlText(raw, decoded_);
    Guard([&] {
      for (const char16_t c : decoded_) {
        if (IsCollapsible(c)) {
          pendingSpace_ = true;
          continue;
        }
        if (cells_.cellSize() > 0) {
          if (pendingBreak_) {
            cells_.Append(kLf);
          } else if (pendingSpace_ && cells_.text().back() != kLf) {
            cells_.Append(u' ');
          }
        }
        pendingSpace_ = pendingBreak_ = false;
        cells_.Append(c);
      }
    });
  }

  void FinishCell() {
    if (!inCell_) return;
    inCell_ = false;
    Text& text = cells_.text();
    const std::size_t start = cells_.cellStart();
    std::size_t end = text.size();
    while (end > start && IsTrimmed(text[end - 1])) --end;
    text.resize(end);
    std::size_t lead = start;
    while (lead < end && IsTrimmed(text[lead])) ++lead;
    text.erase(start, lead - start);
    cells_.EndCell();
  }

  void FinishRow() {
    FinishCell();
    if (!inRow_) return;
    inRow_ = false;
    for (std::uint64_t& span : spans_) span -= span > 0;
    if (cells_.HasText()) {
      ready_ = true;
      readyNumber_ = number_;
    } else {
      cells_.Clear();
    }
  }

  template <typename Body>
  void Guard(Body body) {
    try {
      body();
    } catch (const CellTooLong&) {
      Fail(u"ячейка длиннее 1048576 знаков");
    } catch (const RowTooLong&) {
      Fail(u"текст строки длиннее 16777216 знаков");
    }
  }

  [[noreturn]] void Fail(TextView what) const {
    throw Damaged(Concat(u"таблица ", index_ + 1, u", строка ", number_, u": ", what));
  }

  TextView text_;
  const std::vector<TablePlace>& tables_;
  HtmlScanner scanner_;
  std::size_t end_;  // of this table's content
  std::size_t index_;
  RowBuilder cells_;
  Text decoded_;
  std::vector<std::uint64_t> spans_;  // per column: the rows, this one included, that a cell above still covers
  std::uint64_t number_ = 0, readyNumber_ = 0;
  std::size_t column_ = 0;
  bool inRow_ = false, inCell_ = false, ready_ = false, done_ = false;
  bool pendingSpace_ = false, pendingBreak_ = false;
};

class HtmlWorkbook : public Workbook {
 public:
  HtmlWorkbook(std::string_view bytes, std::optional<Encoding> encoding, const std::atomic<bool>* stop) {
    const bool marked = DetectEncoding(bytes, Encoding::Utf8).markSize > 0;
    const std::optional<Encoding> declared = marked ? std::nullopt : DeclaredCharset(bytes);
    const InputEncoding input = DetectTextEncoding(bytes, declared ? declared : encoding);
    encoding_ = input.encoding;
    DecodeBytes(bytes.substr(input.markSize), input.encoding, input.markSize, text_);  // checked by DetectTextEncoding
    tables_ = FindTables(text_, stop);
    for (std::size_t table = 0; table < tables_.size(); ++table) sheets_.push_back({Concat(u"Таблица ", table + 1), true});
  }

  FileKind kind() const override { return FileKind::Html; }
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }
  Encoding encoding() const override { return encoding_; }
  std::unique_ptr<SheetRows> Open(std::size_t sheet) const override {
    if (sheet >= tables_.size()) throw std::out_of_range("no such table");
    return std::make_unique<HtmlRows>(text_, tables_, sheet);
  }

 private:
  Text text_;
  Encoding encoding_ = Encoding::Utf8;
  std::vector<TablePlace> tables_;
  std::vector<SheetInfo> sheets_;
};

}  // namespace

std::unique_ptr<Workbook> OpenHtmlWorkbook(std::string_view bytes, std::optional<Encoding> encoding,
                                           const std::atomic<bool>* stop) {
  return std::make_unique<HtmlWorkbook>(bytes, encoding, stop);
}

}  // namespace ap
