// A table saved as a file, as CRMs and spreadsheets export it: what it is,
// told by its bytes (encoding, delimiter, where the table starts), and its
// conversion. Both front ends read a file, or the converter's standard
// input, this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "byte_sink.h"
#include "input_decoding.h"
#include "parallel_conversion.h"
#include "text.h"

namespace ap {

struct TableFormat {
  Encoding encoding = Encoding::Utf8;
  std::size_t markSize = 0;    // bytes of the byte order mark, 0 without one
  char16_t delimiter = kTab;   // tab, ';' or ','
  std::size_t tableStart = 0;  // bytes before the table: the mark, and a "sep=" line if there is one
};

// A file that is not read as a table.
class TableFileError : public std::runtime_error {
 public:
  enum class Reason {
    Spreadsheet,     // an XML document of no kind read here (a flat OpenDocument file, say)
    DamagedText,     // bytes that its encoding cannot decode: damaged UTF-8, UTF-16 of an odd length
    Excel97,         // a binary workbook of Excel 97-2003 (.xls)
    Encrypted,       // a workbook protected by a password
    BinaryWorkbook,  // Excel's binary workbook (.xlsb)
    Xml2003,         // Excel 2003's XML Spreadsheet
    ZipNoWorkbook,   // a ZIP archive that holds no workbook
    Damaged,         // a workbook or address book that cannot be read; detail() says what and where
  };
  // A refusal of a workbook or address book, with what is wrong and where
  // (for Damaged: "xl/worksheets/sheet1.xml, строка 3, позиция 17: ...").
  static TableFileError Refused(Reason reason, Text detail = {});
  // `line` counts from 1 the lines of the file up to the bad byte.
  TableFileError(const DecodeError& error, std::uint64_t line);

  Reason reason() const { return reason_; }
  // For DamagedText: the encoding, the bad byte's offset from the file's
  // first byte, and its line.
  Encoding encoding() const { return encoding_; }
  std::uint64_t offset() const { return offset_; }
  std::uint64_t line() const { return line_; }
  const Text& detail() const { return detail_; }

 private:
  TableFileError(Reason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
  Reason reason_;
  Encoding encoding_ = Encoding::Utf8;
  std::uint64_t offset_ = 0, line_ = 0;
  Text detail_;
};

// The encoding of a text file's bytes: a byte order mark decides; else
// `encoding` when given; else UTF-16 when the first 1,000 bytes hold at
// least 8 NULs, all at one side of the byte pairs and none at the other (LE
// or BE by which); else UTF-8 when the whole file is valid UTF-8; else, when
// at least 90 % of the bytes above 0x7F are in valid UTF-8 sequences, the
// file is damaged UTF-8; else Windows-1251. Throws TableFileError
// (DamagedText) for text its encoding cannot decode. Tables, HTML pages and
// address books that carry no charset of their own are read this way.
InputEncoding DetectTextEncoding(std::string_view bytes, std::optional<Encoding> encoding = std::nullopt);

// What the bytes of a table saved as text are: the encoding by
// DetectTextEncoding; the delimiter `delimiter` when given; else a first
// line "sep=;", "sep=," or "sep=" and a tab names it (such a line is no part
// of the table, even when `delimiter` is given); else the one of tab, ';'
// and ',' under which the first records show a header (table_start.h) and
// the records below it most often have its number of cells, then the one
// that gives the header most cells; failing a header, one under which the
// first records make a list whose column holds values in most of them, then
// the one that cuts the first record into the most cells; tab, then ';',
// then ',' on a tie. Throws TableFileError for damaged text: nothing of such
// a file is converted. What kind of file it is, DetectFileKind tells first.
TableFormat DetectTableFormat(std::string_view bytes, std::optional<Encoding> encoding = std::nullopt,
                              std::optional<char16_t> delimiter = std::nullopt);

// Converts the table of a file in the format DetectTableFormat told for
// these same bytes, as ConvertTable does (the settings' delimiter is the
// format's): DetectTableFormat checked them, so UTF-8 is read as it lies,
// cp1251 turned into UTF-8 a stretch at a time, UTF-16 decoded whole. The
// progress counts the bytes (UTF-16: the code units) of the table.
ConversionSummary ConvertTableFile(std::string_view bytes, const TableFormat& format, ByteSink& rows, ByteSink& log,
                                   ConversionSettings settings = {});

// How the log names an encoding: "UTF-8", "UTF-16" or "Windows-1251".
TextView EncodingLabel(Encoding encoding);

// The log's first line for a table read from a file:
// "Файл: <path> (кодировка UTF-8, разделитель: точка с запятой)".
Text FileLogLine(TextView path, const TableFormat& format);

// What a front end says of a spreadsheet file named `name`: copy the table
// out of it and press `clipboardButton`, where the front end has one, or
// save it as CSV.
Text SpreadsheetFileMessage(TextView name, TextView clipboardButton = {});

}  // namespace ap
