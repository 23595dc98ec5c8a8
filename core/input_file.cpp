/*
 * The constructor settles what later calls rely on: it tells the file's kind, then fixes a text
 * table's format or opens a workbook and chooses a sheet by its first records. FileLine,
 * OtherSheetsLine and Convert only read that result, so their order is free. Convert passes a text
 * table's bytes on whole, but gives a sheet row by row through a callback.
 */
#include "input_file.h"

#include <algorithm>
#include <utility>

#include "file_kind.h"
#include "table_start.h"
#include "text_format.h"
#include "utf8.h"

namespace ap {

namespace {

// The N of a sheet asked for by its place: digits alone, from 1.
std::optional<std::size_t> PlaceOf(TextView wanted) {
  // Six digits at most keep the sum below from overflowing; "1234567" can match only as a name.
  if (wanted.empty() || wanted.size() > 6) return std::nullopt;
  std::size_t place = 0;
  for (const char16_t c : wanted) {
    if (c < u'0' || c > u'9') return std::nullopt;
    place = place * 10 + static_cast<std::size_t>(c - u'0');
  }
  if (place == 0) return std::nullopt;
  return place;
}

// The sheet of that name, else the N-th visible one.
std::size_t PickedSheet(const std::vector<SheetInfo>& sheets, const Text& wanted) {
  // Names go first, so a sheet called "2" wins over the second visible one. A hidden sheet can be
  // picked by name, not by place.
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    if (sheets[k].name == wanted) return k;
  }
  if (const std::optional<std::size_t> place = PlaceOf(wanted)) {
    std::size_t visible = 0;
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      // The count grows only on visible sheets: with the second of three hidden, "2" gives index
      // 2.
      if (sheets[k].visible && ++visible == *place) return k;
    }
  }
  throw UnknownSheet(wanted, sheets);
}

bool ShowsContacts(const std::vector<FirstRecord>& first) {
  return FindTableStart(first).kind != TableStart::Kind::None;
}

}  // namespace

// The base is built first, so the message reads `wanted` before it is moved from.
UnknownSheet::UnknownSheet(Text wanted, std::vector<SheetInfo> sheets)
    : std::runtime_error("no sheet \"" + ToUtf8(wanted) + "\" in the workbook"),
      wanted_(std::move(wanted)),
      sheets_(std::move(sheets)) {}

InputFile::InputFile(std::string_view bytes, const InputOptions& options) : bytes_(bytes) {
  kind_ = DetectFileKind(bytes, options.encoding);
  if (kind_ == FileKind::TextTable) {
    format_ = DetectTableFormat(bytes, options.encoding, options.delimiter);
    return;
  }
  book_ = OpenWorkbook(bytes, kind_, options.encoding, options.stop);
  const std::vector<SheetInfo>& sheets = book_->sheets();
  if (sheets.empty()) return;  // read as an empty table
  // Needed even when a sheet is picked, since others_ is filled from these records.
  const std::vector<std::vector<FirstRecord>> first = book_->FirstRecords(options.stop);
  const bool picked = options.sheet && kind_ != FileKind::VCard;
  if (picked) sheet_ = PickedSheet(sheets, *options.sheet);
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    // An empty sheet_ equals no k. If sheets 1 and 3 show contacts and none is picked, sheet_
    // becomes 1 and others_ holds 3.
    if (!sheets[k].visible || !ShowsContacts(first[k]) || k == sheet_) continue;
    if (sheet_) {
      others_.push_back(k);
    } else {
      sheet_ = k;
    }
  }
  if (!sheet_) {
    const auto visible = std::find_if(sheets.begin(), sheets.end(), [](const SheetInfo& sheet) { return sheet.visible; });
    // With every sheet hidden, the first is taken.
    sheet_ = visible != sheets.end() ? static_cast<std::size_t>(visible - sheets.begin()) : 0;
  }
}

InputFile::~InputFile() = default;
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;

Text InputFile::FileLine(TextView path) const {
  if (kind_ == FileKind::TextTable) return FileLogLine(path, format_);
  return WorkbookLogLine(path, *book_, sheet_);
}

std::optional<Text> InputFile::OtherSheetsLine(TextView hint) const {
  if (others_.empty()) return std::nullopt;
  Text line = u"Другие листы с контактами: ";
  for (std::size_t k = 0; k < others_.size(); ++k) {
    AppendAll(line, k > 0 ? u", \"" : u"\"", book_->sheets()[others_[k]].name, u"\"");
  }
  if (!hint.empty()) AppendAll(line, u" (", hint, u")");
  return line;
}

ConversionSummary InputFile::Convert(ByteSink& rows, ByteSink& log, const ConversionSettings& settings) const {
  if (kind_ == FileKind::TextTable) return ConvertTableFile(bytes_, format_, rows, log, settings);
  const std::unique_ptr<SheetRows> sheet = sheet_ ? book_->Open(*sheet_) : nullptr;
  // Without a sheet this ends at once, giving an empty table.
  const NextCellRow next = [&sheet](CellRow& row) { return sheet != nullptr && sheet->Next(row); };
  return ConvertCellRows(next, sheet ? sheet->total() : 0, rows, log, settings);
}

}  // namespace ap
