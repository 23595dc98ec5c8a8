#include "table_file.h"

#include <algorithm>
#include <array>

#include "header_names.h"
#include "text_format.h"
#include "text_split.h"
#include "utf8.h"

namespace ap {

namespace {

// How spreadsheet files begin: ZIP (.xlsx, .ods; also empty and spanned
// archives) and OLE compound files (.xls).
constexpr std::array<std::string_view, 4> kSpreadsheetSignatures = {
    "PK\x03\x04", "PK\x05\x06", "PK\x07\x08", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"};
// How many bytes tell UTF-16 without a mark.
constexpr std::size_t kNulProbe = 1000;
constexpr std::array<char16_t, 3> kDelimiters = {kTab, kSemicolon, kComma};

// The code units of a file after its mark: its bytes, or pairs of bytes in
// UTF-16. Only ASCII is asked about, which a byte encoding keeps as it is.
class Units {
 public:
  Units(std::string_view body, Encoding encoding)
      : body_(body), width_(IsByteEncoding(encoding) ? 1 : 2), high_(encoding == Encoding::Utf16Be ? 0 : 1) {}
  std::size_t size() const { return body_.size() / width_; }
  std::size_t width() const { return width_; }
  char16_t operator[](std::size_t i) const {
    const auto byte = [this](std::size_t at) { return static_cast<unsigned char>(body_[at]); };
    if (width_ == 1) return byte(i);
    return static_cast<char16_t>(byte(2 * i + high_) << 8 | byte(2 * i + 1 - high_));
  }
  // Where the unit at `i` or the first CR or LF after it stands, or size().
  std::size_t FindLineBreak(std::size_t i) const {
    while (i < size() && (*this)[i] != kCr && (*this)[i] != kLf) ++i;
    return i;
  }
  // Past the line break at `i`: CR LF, CR or LF.
  std::size_t SkipLineBreak(std::size_t i) const {
    if (i < size() && (*this)[i] == kCr) ++i;
    if (i < size() && (*this)[i] == kLf) ++i;
    return i;
  }

 private:
  std::string_view body_;
  std::size_t width_;
  int high_;  // which byte of a pair is the high one
};

// UTF-16 without a mark: the NULs of the first bytes, which the high bytes of
// ASCII characters make, all stand at one side of the pairs (odd positions:
// little-endian). Letters of other scripts (Cyrillic is 0x04xx) leave gaps,
// so a quarter of that side is enough; text in a byte encoding has no NUL.
std::optional<Encoding> Utf16ByNuls(std::string_view bytes) {
  const std::size_t probe = std::min(bytes.size(), kNulProbe);
  std::size_t nuls[2] = {0, 0};  // at even, at odd positions
  for (std::size_t i = 0; i < probe; ++i) nuls[i % 2] += bytes[i] == 0;
  const std::size_t pairs = probe / 2;
  if (pairs == 0) return std::nullopt;
  if (nuls[0] == 0 && nuls[1] * 4 >= pairs) return Encoding::Utf16Le;
  if (nuls[1] == 0 && nuls[0] * 4 >= pairs) return Encoding::Utf16Be;
  return std::nullopt;
}

// HTML or XML, as some programs save a table they name .xls.
bool IsMarkup(const Units& units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t c = units[i];
    if (c == u' ' || c == kTab || c == kCr || c == kLf || c == 0xFEFF) continue;
    return c == u'<';
  }
  return false;
}

// The line of the unit at `at`, counted from 1: CR LF, CR and LF each end one.
std::uint64_t LineAt(const Units& units, std::size_t at) {
  std::uint64_t line = 1;
  for (std::size_t i = units.FindLineBreak(0); i < at; i = units.FindLineBreak(units.SkipLineBreak(i))) ++line;
  return line;
}

// Checks that the body decodes, naming the line of the bad byte where it does not.
void CheckText(std::string_view bytes, const TableFormat& format) {
  const std::string_view body = bytes.substr(format.markSize);
  try {
    CheckDecodable(body, format.encoding, format.markSize);
  } catch (const DecodeError& error) {
    const Units units(body, format.encoding);
    throw TableFileError(error, LineAt(units, (error.offset() - format.markSize) / units.width()));
  }
}

// A file that is not valid UTF-8: damaged UTF-8 when most of its bytes
// above 0x7F are in valid sequences, else Windows-1251.
Encoding Utf8OrCp1251(std::string_view bytes) {
  try {
    CheckDecodable(bytes, Encoding::Utf8, 0);
    return Encoding::Utf8;
  } catch (const DecodeError& error) {
    const Utf8Census census = CountUtf8(bytes);
    if (census.valid * 10 < (census.valid + census.invalid) * 9) return Encoding::Cp1251;
    throw TableFileError(error, LineAt(Units(bytes, Encoding::Utf8), error.offset()));
  }
}

// The delimiter under which the header holds a phone and an e-mail column,
// or failing that the one that cuts it into the most cells.
char16_t DelimiterOfHeader(TextView header) {
  FieldSplitter splitter;
  char16_t best = kTab;
  std::pair<bool, std::size_t> bestScore{false, 0};
  for (const char16_t delimiter : kDelimiters) {
    const auto& cells = splitter.SplitRow(header, delimiter);
    const auto holds = [&cells](ColumnKind kind) {
      return std::any_of(cells.begin(), cells.end(), [kind](TextView cell) { return HeaderKind(cell) == kind; });
    };
    const std::pair<bool, std::size_t> score{holds(ColumnKind::Phone) && holds(ColumnKind::Email), cells.size()};
    if (delimiter == kDelimiters.front() || score > bestScore) {
      best = delimiter;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

TableFileError TableFileError::Spreadsheet() {
  return TableFileError(Reason::Spreadsheet, "a spreadsheet file (Excel or OpenDocument), not a table saved as text");
}

TableFileError TableFileError::Refused(Reason reason, Text detail) {
  TableFileError error(reason, "a file that is no table to read" + (detail.empty() ? "" : ": " + ToUtf8(detail)));
  error.detail_ = std::move(detail);
  return error;
}

TableFileError::TableFileError(const DecodeError& error, std::uint64_t line)
    : std::runtime_error("not valid " + std::string(EncodingName(error.encoding())) + " at byte offset " +
                         std::to_string(error.offset()) + " (line " + std::to_string(line) + "): " + error.problem()),
      reason_(Reason::DamagedText),
      encoding_(error.encoding()),
      offset_(error.offset()),
      line_(line) {}

TableFormat DetectTableFormat(std::string_view bytes, std::optional<Encoding> encoding,
                              std::optional<char16_t> delimiter) {
  const auto startsWith = [bytes](std::string_view signature) { return bytes.starts_with(signature); };
  if (std::any_of(kSpreadsheetSignatures.begin(), kSpreadsheetSignatures.end(), startsWith)) {
    throw TableFileError::Spreadsheet();
  }

  TableFormat format;
  const InputEncoding marked = DetectEncoding(bytes, encoding.value_or(Encoding::Utf8));
  format.markSize = marked.markSize;
  std::optional<Encoding> known = marked.markSize > 0 || encoding ? marked.encoding : Utf16ByNuls(bytes);
  const std::string_view body = bytes.substr(format.markSize);
  // Undecided, the file is read in bytes: UTF-8 and Windows-1251 agree on ASCII.
  if (IsMarkup(Units(body, known.value_or(Encoding::Utf8)))) throw TableFileError::Spreadsheet();
  format.encoding = known ? *known : Utf8OrCp1251(body);
  if (known) CheckText(bytes, format);

  // The first line, up to its line break: a "sep=" line or the header.
  const Units units(body, format.encoding);
  const std::size_t lineEnd = units.FindLineBreak(0);
  Text line;
  DecodeBytes(body.substr(0, lineEnd * units.width()), format.encoding, format.markSize, line);
  format.tableStart = format.markSize;
  const TextView text = BeforeFirstNul(line);
  if (text.size() == 5 && text.starts_with(u"sep=") && std::find(kDelimiters.begin(), kDelimiters.end(), text[4]) != kDelimiters.end()) {
    format.delimiter = delimiter.value_or(text[4]);
    // A NUL ends the text: when one follows the "sep=" line, nothing is left of the table.
    format.tableStart = text.size() < line.size() ? bytes.size() : format.tableStart + units.SkipLineBreak(lineEnd) * units.width();
    return format;
  }
  format.delimiter = delimiter ? *delimiter : DelimiterOfHeader(text);
  return format;
}

InputEncoding DetectTextEncoding(std::string_view bytes, std::optional<Encoding> encoding) {
  TableFormat format;
  const InputEncoding marked = DetectEncoding(bytes, encoding.value_or(Encoding::Utf8));
  format.markSize = marked.markSize;
  const std::optional<Encoding> known = marked.markSize > 0 || encoding ? marked.encoding : Utf16ByNuls(bytes);
  format.encoding = known ? *known : Utf8OrCp1251(bytes.substr(format.markSize));
  if (known) CheckText(bytes, format);
  return {format.encoding, format.markSize};
}

ConversionSummary ConvertTableFile(std::string_view bytes, const TableFormat& format, ByteSink& rows, ByteSink& log,
                                   ConversionSettings settings) {
  settings.delimiter = format.delimiter;
  const std::string_view table = bytes.substr(format.tableStart);
  if (IsByteEncoding(format.encoding)) {
    const auto decode = [&format](std::string_view stretch, std::size_t offset, Text& buffer) {
      DecodeBytes(stretch, format.encoding, format.tableStart + offset, buffer);
      return TextView(buffer);
    };
    return ConvertTable(table, decode, rows, log, settings);
  }
  Text text;
  DecodeBytes(table, format.encoding, format.tableStart, text);
  return ConvertTable(text, rows, log, settings);
}

TextView EncodingLabel(Encoding encoding) {
  return encoding == Encoding::Utf8 ? u"UTF-8" : encoding == Encoding::Cp1251 ? u"Windows-1251" : u"UTF-16";
}

Text FileLogLine(TextView path, const TableFormat& format) {
  const TextView encoding = EncodingLabel(format.encoding);
  const TextView delimiter = format.delimiter == kTab         ? u"табуляция"
                             : format.delimiter == kSemicolon ? u"точка с запятой"
                                                              : u"запятая";
  return Concat(u"Файл: ", path, u" (кодировка ", encoding, u", разделитель: ", delimiter, u")");
}

Text SpreadsheetFileMessage(TextView name, TextView clipboardButton) {
  Text message = Concat(u"Файл \"", name, u"\" - таблица Excel или OpenDocument: ");
  if (!clipboardButton.empty()) {
    AppendAll(message, u"откройте её, выделите таблицу и скопируйте (Ctrl+C), затем нажмите \"", clipboardButton,
              u"\", или ");
  }
  message += u"сохраните её как CSV";
  return message;
}

}  // namespace ap
