// The conversion in the list form the rules are written in, for tests and
// fuzz targets: lines in, result rows and log lines out. It runs the one
// conversion the program runs (ConvertTable) and reads its bytes back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_sink.h"
#include "core/parallel_conversion.h"
#include "core/table_file.h"
#include "core/text.h"

namespace ap::testing {

// Keeps what is written; past `limit` bytes it fails as a full disk would.
class StringSink final : public ByteSink {
 public:
  struct NoSpaceLeft : std::runtime_error {
    NoSpaceLeft() : std::runtime_error("no space left") {}
  };
  void Write(std::string_view bytes) override {
    if (text.size() + bytes.size() > limit) throw NoSpaceLeft();
    text += bytes;
  }
  std::string text;
  std::size_t limit = std::string::npos;
};

// The rows of a result file: after its byte order mark, each row ended by CR LF.
StringList RowsOfFile(std::string_view bytes);
// The lines of a log as the conversion writes it, each ended by LF.
StringList LinesOfLog(std::string_view bytes);

// The lines, each followed by CR LF: the text ProcessTable converts.
Text JoinLines(const StringList& lines);

// The cells of every record of a table's text, as the conversion cuts them.
std::vector<StringList> ReadRecords(TextView text, char16_t delimiter);

// Converts UTF-8 bytes as the rows of a UTF-8 file are converted: in UTF-8,
// checked a stretch at a time.
ConversionSummary ConvertUtf8(std::string_view bytes, ByteSink& rows, ByteSink& log,
                              const ConversionSettings& settings = {});

// Converts the lines, each followed by CR LF, and replaces the content of
// resultRows (header row first) and of log with what the conversion wrote.
// The text's UTF-8 is converted too, and must give the same bytes (else
// this throws std::logic_error): the rules read both alike.
ConversionSummary ProcessTable(const StringList& sourceLines, StringList& resultRows, StringList& log,
                               const ConversionSettings& settings = {});

// The bytes of the result file and of the log as one converter makes them
// going through the table record by record, without stretches or threads: what
// the stretched conversion must give at any stretch size and thread count.
struct OnePass {
  std::string rows, log;
};
OnePass ConvertInOnePass(TextView text, const ConversionSettings& settings = {});

// The cells of every row of a file's table, read as the conversion reads
// them, in the format DetectTableFormat tells (it throws what that throws).
struct FileCells {
  TableFormat format;
  std::vector<StringList> rows;
};
FileCells ReadFileCells(std::string_view bytes, std::optional<Encoding> encoding = std::nullopt,
                        std::optional<char16_t> delimiter = std::nullopt);

// Writes a cell of a ';' or ',' file: quoted (quotes doubled) when it holds
// the delimiter, a quote or a line break, or when `always`; else as it is.
void AppendCsvCell(Text& file, TextView cell, char16_t delimiter, bool always = false);

// The input area's lines as one text, each followed by CR LF; an empty last
// line (content ending in a line break) is left out.
Text ReadInputAreaText(const StringList& lines);

}  // namespace ap::testing
