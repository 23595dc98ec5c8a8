#include "table_file.h"

#include <algorithm>
#include <array>

#include "table_start.h"
#include "text_format.h"
#include "text_split.h"
#include "utf8.h"

namespace ap {

namespace {

// How many bytes tell UTF-16 without a mark, and how many NULs it takes.
constexpr std::size_t kNulProbe = 1000;
constexpr std::size_t kNulsNeeded = 8;
// How much of a file's start its delimiter is told by.
constexpr std::size_t kProbeBytes = std::size_t{1} << 20;
constexpr std::array<char16_t, 3> kDelimiters = {kTab, kSemicolon, kComma};

// The code units of a file after its mark, read without being checked: its
// bytes, or pairs of bytes in UTF-16. Only ASCII is asked about (line breaks,
// the first characters), which every encoding here keeps as it is.
Text RawUnits(std::string_view body, Encoding encoding) {
  if (IsByteEncoding(encoding)) return Text(body.begin(), body.end());
  const int high = encoding == Encoding::Utf16Be ? 0 : 1;
  Text units(body.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(body[2 * i + high]) << 8 |
                                     static_cast<unsigned char>(body[2 * i + 1 - high]));
  }
  return units;
}

// UTF-16 without a mark: the NULs of the first bytes, which the high bytes of
// ASCII characters make, all stand at one side of the pairs (odd positions:
// little-endian) and none at the other. Letters of other scripts (Cyrillic
// is 0x04xx) leave gaps, so a few are enough; text in a byte encoding has no NUL.
std::optional<Encoding> Utf16ByNuls(std::string_view bytes) {
  const std::size_t probe = std::min(bytes.size(), kNulProbe);
  std::size_t nuls[2] = {0, 0};  // at even, at odd positions
  for (std::size_t i = 0; i < probe; ++i) nuls[i % 2] += bytes[i] == 0;
  if (nuls[0] == 0 && nuls[1] >= kNulsNeeded) return Encoding::Utf16Le;
  if (nuls[1] == 0 && nuls[0] >= kNulsNeeded) return Encoding::Utf16Be;
  return std::nullopt;
}

// Checks that the body decodes, naming the line of the bad byte where it does not.
void CheckText(std::string_view bytes, const InputEncoding& input) {
  const std::string_view body = bytes.substr(input.markSize);
  try {
    CheckDecodable(body, input.encoding, input.markSize);
  } catch (const DecodeError& error) {
    const Text units = RawUnits(body.substr(0, error.offset() - input.markSize), input.encoding);
    throw TableFileError(error, LineOfUnit(TextView(units), units.size()));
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
    throw TableFileError(error, LineOfUnit(bytes, error.offset()));
  }
}

// The text of the file's start, up to a line break, or a character's end
// where its first megabyte holds none: enough to tell its delimiter by. The
// body decodes (CheckText), so such a piece does too.
Text StartOfText(std::string_view body, Encoding encoding) {
  const std::size_t width = IsByteEncoding(encoding) ? 1 : 2;
  std::size_t size = body.size() / width * width;
  if (size > kProbeBytes) {
    const Text units = RawUnits(body.substr(0, kProbeBytes), encoding);
    const std::size_t lastBreak = units.find_last_of(u"\r\n");
    size = lastBreak != Text::npos ? (lastBreak + 1) * width : kProbeBytes;
    // Not inside a UTF-8 sequence, nor between the halves of a surrogate pair.
    const auto continues = [&](std::size_t at) {
      if (encoding == Encoding::Utf8) return (static_cast<unsigned char>(body[at]) & 0xC0) == 0x80;
      if (IsByteEncoding(encoding)) return false;
      const char16_t unit = RawUnits(body.substr(at, 2), encoding)[0];
      return unit >= 0xDC00 && unit <= 0xDFFF;
    };
    while (size > 0 && continues(size)) size -= width;
  }
  Text text;
  DecodeBytes(body.substr(0, size), encoding, 0, text);
  return text;
}

// The delimiter under which a header is found, and the rows below it have
// its number of cells most often, then the one that gives it the most cells.
// Failing a header: one under which the first records make a list whose
// column holds values in most of them (a comma inside one cell of a table of
// tabs makes no list of it), then the one that gives the first record the
// most cells. The first of tab, ';' and ',' on a tie.
char16_t DelimiterOfTable(TextView text) {
  struct Score {
    bool header = false;
    std::size_t fitting = 0;  // of the records after the header, up to kStartRecords
    bool list = false;
    std::size_t cells = 0;
    auto operator<=>(const Score&) const = default;
  };
  char16_t best = kDelimiters.front();
  Score bestScore;
  for (const char16_t delimiter : kDelimiters) {
    const std::vector<FirstRecord> records = ReadFirstRecords(text, delimiter, 2 * kStartRecords);
    const TableStart start = FindTableStart(records);
    const std::size_t top = start.kind == TableStart::Kind::Header ? start.header : 0;
    Score score;
    if (top < records.size()) score.cells = records[top].cells.size();
    if (start.kind == TableStart::Kind::Header) {
      score.header = true;
      const std::size_t last = std::min(records.size(), top + 1 + kStartRecords);
      for (std::size_t r = top + 1; r < last; ++r) score.fitting += records[r].cells.size() == score.cells;
    } else if (start.kind == TableStart::Kind::List) {
      score.list = 2 * start.valueRecords > std::min(records.size(), kStartRecords);
    }
    if (delimiter == kDelimiters.front() || score > bestScore) {
      best = delimiter;
      bestScore = score;
    }
  }
  return best;
}

}  // namespace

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
  TableFormat format;
  const InputEncoding input = DetectTextEncoding(bytes, encoding);
  format.encoding = input.encoding;
  format.markSize = input.markSize;
  const std::string_view body = bytes.substr(format.markSize);

  // The first line: a "sep=" line, or the start of the table.
  const Text start = StartOfText(body, format.encoding);
  const TextView text = BeforeFirstNul(start);
  const std::size_t width = IsByteEncoding(format.encoding) ? 1 : 2;
  const std::size_t lineEnd = FindLineBreak(text, 0);
  format.tableStart = format.markSize;
  if (lineEnd == 5 && text.starts_with(u"sep=") && std::find(kDelimiters.begin(), kDelimiters.end(), text[4]) != kDelimiters.end()) {
    format.delimiter = delimiter.value_or(text[4]);
    // A NUL ends the text: when one follows the "sep=" line, nothing is left of the table.
    const std::size_t past = SkipLineBreak(text, lineEnd);
    format.tableStart = past == text.size() && text.size() < start.size() ? bytes.size() : format.tableStart + past * width;
    return format;
  }
  format.delimiter = delimiter ? *delimiter : DelimiterOfTable(text);
  return format;
}

InputEncoding DetectTextEncoding(std::string_view bytes, std::optional<Encoding> encoding) {
  const InputEncoding marked = DetectEncoding(bytes, encoding.value_or(Encoding::Utf8));
  const std::optional<Encoding> known = marked.markSize > 0 || encoding ? marked.encoding : Utf16ByNuls(bytes);
  if (!known) return {Utf8OrCp1251(bytes.substr(marked.markSize)), marked.markSize};
  CheckText(bytes, {*known, marked.markSize});
  return {*known, marked.markSize};
}

ConversionSummary ConvertTableFile(std::string_view bytes, const TableFormat& format, ByteSink& rows, ByteSink& log,
                                   ConversionSettings settings) {
  settings.delimiter = format.delimiter;
  const std::string_view table = bytes.substr(format.tableStart);
  if (IsByteEncoding(format.encoding)) {
    const auto decode = [&format](std::string_view stretch, std::size_t offset, ByteBuffer& buffer) {
      // DetectTableFormat checked the whole of a UTF-8 table: it is read as it is.
      if (format.encoding == Encoding::Utf8) return stretch;
      return Utf8OfBytes(stretch, format.encoding, format.tableStart + offset, buffer);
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
