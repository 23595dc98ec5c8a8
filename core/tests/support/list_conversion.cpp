/*
 * Runs the table conversion on lines held in memory and turns the bytes it writes back into lists
 * a test can compare. ProcessTable joins the lines, converts them once as UTF-16 and once as
 * UTF-8, and gives back the first run's output if the two agree. ConvertInOnePass reaches the same
 * kind of output by another way, feeding a single converter record by record. ReadRecords and
 * ReadFileCells stop before the conversion and return plain cells.
 */
#include "list_conversion.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/input_decoding.h"
#include "core/result_file.h"
#include "core/table_rows.h"
#include "core/table_start.h"
#include "core/text_split.h"
#include "core/utf8.h"

namespace ap::testing {

namespace {

// Cuts UTF-8 bytes at every `end` and decodes each piece.
StringList DecodedPieces(std::string_view bytes, std::string_view end) {
  StringList pieces;
  Text text;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t stop = bytes.find(end, start);
    // Bytes after the last `end` are an error, so a result cut off in the middle of a row cannot
    // pass for a shorter one. Empty input gives an empty list.
    if (stop == std::string_view::npos) throw std::logic_error("the last piece has no end");
    DecodeBytes(bytes.substr(start, stop - start), Encoding::Utf8, start, text);
    pieces.push_back(text);
    start = stop + end.size();
  }
  return pieces;
}

// `count` must not exceed the number of lines; a smaller one leaves the last lines out.
Text JoinLines(const StringList& lines, std::size_t count) {
  Text text;
  for (std::size_t k = 0; k < count; ++k) {
    text += lines[k];
    text += kLineEnd;
  }
  return text;
}

}  // namespace

Text JoinLines(const StringList& lines) { return JoinLines(lines, lines.size()); }

std::vector<StringList> ReadRecords(TextView text, char16_t delimiter) {
  std::vector<StringList> records;
  RowReader reader(text, delimiter);
  FieldSplitter splitter;
  for (TextView row; reader.Next(row);) {
    const auto& cells = splitter.SplitRecord(row, reader.FromRow(), delimiter);
    // Copied into strings of their own, since reader and splitter go on to the next row.
    records.emplace_back(cells.begin(), cells.end());
  }
  return records;
}

StringList RowsOfFile(std::string_view bytes) {
  // A result without rows must still begin with the mark: the mark alone gives an empty list, no
  // bytes at all throw.
  if (!bytes.starts_with(kUtf8Bom)) throw std::logic_error("the file has no byte order mark");
  return DecodedPieces(bytes.substr(kUtf8Bom.size()), "\r\n");
}

StringList LinesOfLog(std::string_view bytes) { return DecodedPieces(bytes, "\n"); }

ConversionSummary ConvertUtf8(std::string_view bytes, ByteSink& rows, ByteSink& log, const ConversionSettings& settings) {
  const auto checked = [](std::string_view stretch, std::size_t offset, ByteBuffer& room) {
    return Utf8OfBytes(stretch, Encoding::Utf8, offset, room);
  };
  return ConvertTable(bytes, checked, rows, log, settings);
}

// The caller's lists are assigned after the two runs have been compared, so a mismatch throws and
// leaves them as they were.
ConversionSummary ProcessTable(const StringList& sourceLines, StringList& resultRows, StringList& log,
                               const ConversionSettings& settings) {
  StringSink rows, logBytes, utf8Rows, utf8Log;
  const Text text = JoinLines(sourceLines, sourceLines.size());
  const ConversionSummary summary = ConvertTable(text, rows, logBytes, settings);
  ConvertUtf8(ToUtf8(text), utf8Rows, utf8Log, settings);
  // Empty for equal strings, else up to 40 bytes of each from the first difference. When one
  // string is the beginning of the other, its excerpt is empty: substr accepts a position equal to
  // the size.
  const auto differ = [](const std::string& a, const std::string& b) {
    const std::size_t at = static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    return a == b ? std::string() : "at byte " + std::to_string(at) + ": \"" + a.substr(at, 40) + "\" against \"" + b.substr(at, 40) + "\"";
  };
  const std::string rowsDiffer = differ(utf8Rows.text, rows.text), logDiffers = differ(utf8Log.text, logBytes.text);
  if (!rowsDiffer.empty() || !logDiffers.empty()) {
    throw std::logic_error("the table's UTF-8 converts to other bytes than its text: " +
                           (rowsDiffer.empty() ? "log " + logDiffers : "rows " + rowsDiffer));
  }
  resultRows = RowsOfFile(rows.text);
  log = LinesOfLog(logBytes.text);
  return summary;
}

OnePass ConvertInOnePass(TextView text, const ConversionSettings& settings) {
  struct Output final : ConversionOutput {
    ResultWriter writer;
    ByteBuffer rows, log;
    void AddRow(TextView row) override { writer.AddRow(row, rows); }
    void AddRows(const RowBlock& block) override { writer.AddRows(block, rows); }
    void AddRows(const Utf8RowBlock& block) override { writer.AddRows(block, rows); }
    void AddLogLine(TextView line) override {
      log.AppendUtf8(line);
      log.Append("\n");
    }
    void AddLogLineUtf8(std::string_view line) override {
      log.Append(line);
      log.Append("\n");
    }
  } output;
  output.writer.hash = settings.hash;
  // Has to come before the converter can add a row, as rows are appended behind it.
  ResultWriter::AppendMark(output.rows);
  TableConverter converter(output, settings.hash != nullptr, settings.delimiter);
  const std::size_t taken = converter.Begin(ReadFirstRecords(text, settings.delimiter));
  RowReader rows(text, settings.delimiter);
  std::size_t record = 0;
  for (TextView row; rows.Next(row); ++record) {
    // This reader starts at the top of the text again, so the records Begin has used are passed
    // over: with `taken` 1, record 1 is the first one added.
    if (record >= taken) converter.AddRecord(row, rows.FromRow());
  }
  // Called after the last record, when the size covers the rows added so far and the mark.
  converter.Finish({.hashed = settings.hash != nullptr, .fileBytes = output.rows.size(), .serviceLimit = settings.serviceFileLimit});
  return {std::string(output.rows.view()), std::string(output.log.view())};
}

FileCells ReadFileCells(std::string_view bytes, std::optional<Encoding> encoding, std::optional<char16_t> delimiter) {
  FileCells file{DetectTableFormat(bytes, encoding, delimiter), {}};
  Text text;
  DecodeBytes(bytes.substr(file.format.tableStart), file.format.encoding, file.format.tableStart, text);
  file.rows = ReadRecords(text, file.format.delimiter);
  return file;
}

void AppendCsvCell(Text& file, TextView cell, char16_t delimiter, bool always) {
  // With ';' as delimiter a;b is quoted and a,b is not.
  if (always || cell.find_first_of(Text{delimiter, kQuote, kCr, kLf}) != TextView::npos) {
    AppendQuotedField(file, cell);
  } else {
    file += cell;
  }
}

Text ReadInputAreaText(const StringList& lines) {
  // One empty line at most is dropped: a line followed by two empty ones keeps the first of them.
  const bool lastEmpty = !lines.empty() && lines.back().empty();
  return JoinLines(lines, lines.size() - (lastEmpty ? 1 : 0));
}

}  // namespace ap::testing
