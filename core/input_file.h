// A file as both front ends take it: a table saved as text, or a sheet of an
// .xlsx or .ods workbook, a table of an HTML page or the cards of a vCard
// file, told by its bytes (DetectFileKind); which sheet holds the contacts;
// the log's first lines; and its conversion.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "byte_sink.h"
#include "input_decoding.h"
#include "parallel_conversion.h"
#include "sheet.h"
#include "table_file.h"
#include "text.h"

namespace ap {

struct InputOptions {
  // The encoding of text without a byte order mark: of a text table, an
  // HTML page that names no charset, a vCard without CHARSET.
  std::optional<Encoding> encoding;
  // The delimiter of a text table's cells.
  std::optional<char16_t> delimiter;
  // The sheet of a workbook (the table of an HTML page) to convert: the one
  // of that name, else the N-th visible one counting from 1.
  std::optional<Text> sheet;
  // Looked at while a workbook is read to tell its sheets (its shared
  // strings, its sheets' first rows, a whole pass over an .ods file's
  // content): when it turns true, the reading ends with ConversionStopped.
  const std::atomic<bool>* stop = nullptr;
};

// InputOptions::sheet names no sheet of the workbook.
class UnknownSheet : public std::runtime_error {
 public:
  UnknownSheet(Text wanted, std::vector<SheetInfo> sheets);
  const Text& wanted() const { return wanted_; }
  const std::vector<SheetInfo>& sheets() const { return sheets_; }

 private:
  Text wanted_;
  std::vector<SheetInfo> sheets_;
};

class InputFile {
 public:
  // Tells what the file is and, of a workbook or an HTML page, which sheet
  // is converted: the one `options.sheet` picks; else the first visible
  // sheet whose first records show a phone or an e-mail column (a header,
  // below title lines or not, or a list without one); else the first
  // visible sheet. Throws TableFileError for a file that is refused (nothing
  // of it is converted) and UnknownSheet. `bytes` must outlive it.
  explicit InputFile(std::string_view bytes, const InputOptions& options = {});
  ~InputFile();
  InputFile(InputFile&&) noexcept;
  InputFile& operator=(InputFile&&) noexcept;

  FileKind kind() const { return kind_; }

  // The log's first line: "Файл: <path> (кодировка UTF-8, разделитель:
  // табуляция)", "(книга Excel, лист "Контакты")", "(книга OpenDocument,
  // лист "…")", "(таблица HTML, кодировка UTF-8)", "(vCard, карточек: 12)".
  Text FileLine(TextView path) const;
  // When other visible sheets also show contact columns, the log's next
  // line: "Другие листы с контактами: "Лист2", "Лист3"", and " (<hint>)"
  // after it when a hint is given.
  std::optional<Text> OtherSheetsLine(TextView hint = {}) const;

  // Converts the table, or the sheet told, as ConvertTable does; the
  // progress counts the units of what it is read from (the file's table, or
  // the sheet's part).
  ConversionSummary Convert(ByteSink& rows, ByteSink& log, const ConversionSettings& settings = {}) const;

 private:
  std::string_view bytes_;
  FileKind kind_ = FileKind::TextTable;
  TableFormat format_;               // of a text table
  std::unique_ptr<Workbook> book_;   // of any other kind
  std::optional<std::size_t> sheet_;  // none in a workbook without sheets
  std::vector<std::size_t> others_;  // the other visible sheets that show contact columns
};

}  // namespace ap
