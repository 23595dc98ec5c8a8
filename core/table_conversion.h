// Turns a table with phone and e-mail columns into result rows: one row for
// each combination of a source row's valid phones and addresses.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cell_values.h"
#include "distinct_values.h"
#include "phone.h"
#include "table_start.h"
#include "text.h"
#include "text_split.h"
#include "utf8.h"

namespace ap {

// The result rows of one source row: for each phone, for each e-mail, the row
// before + phone + between + email + after (email first when its column is).
// The fixed texts hold the other cells, quoted, and the commas; the values
// are as they go into the file, not yet quoted. A kind the table has no
// column for has one empty entry, which is not written. The texts are UTF-16
// units or UTF-8 bytes, as the source row was.
template <typename Unit>
struct BasicRowBlock {
  std::basic_string_view<Unit> before, between, after;
  std::span<const std::basic_string_view<Unit>> phones, emails;
  bool phoneFirst = true;
  bool phoneColumn = true, emailColumn = true;
};
using RowBlock = BasicRowBlock<char16_t>;
using Utf8RowBlock = BasicRowBlock<char>;

// Calls emit(first, second) once for each result row of a block, in the order
// of the file: phones outer, e-mails inner; `first` is the value whose column
// comes first. `phones` and `emails` are the block's values in any form.
template <typename Value, typename Emit>
void ForEachRow(std::span<const Value> phones, std::span<const Value> emails, bool phoneFirst, Emit&& emit) {
  for (const Value& phone : phones) {
    for (const Value& email : emails) {
      if (phoneFirst) {
        emit(phone, email);
      } else {
        emit(email, phone);
      }
    }
  }
}

// Where the converter hands its result rows and log lines, as it makes them.
class ConversionOutput {
 public:
  virtual void AddRow(TextView row) = 0;  // a row written out already: the header row
  virtual void AddRows(const RowBlock& block) = 0;
  virtual void AddRows(const Utf8RowBlock& block) = 0;
  virtual void AddLogLine(TextView line) = 0;
  virtual void AddLogLineUtf8(std::string_view line) = 0;  // the same, in UTF-8

 protected:
  ~ConversionOutput() = default;
};

// What the closing lines tell besides the conversion's counts, known once
// every row is written.
struct ResultFacts {
  bool hashed = false;            // phones and e-mails went in as their SHA-256
  std::uint64_t fileBytes = 0;    // the result file's size
  std::uint64_t serviceLimit = 1'000'000'000;  // the largest file the service takes
};

struct ConversionSummary {
  bool columnsFound = false;  // false when the input was empty or has neither a phone nor an e-mail column
  std::int64_t resultRows = 0;
  std::int64_t skippedRows = 0;
  std::int64_t totalPhones = 0;
  std::int64_t totalEmails = 0;
};

// Converts a table row by row, so that a caller can stream a large input
// through it. Where the table starts is told from its first records
// (table_start.h): title lines above the header are left out, and a table
// without a header is read as a list. The header names the phone and the
// e-mail columns exactly ("phone", "email") or by the lists of
// header_names.h, one or several of each kind. A row is a record
// (table_rows.h), whose cells may hold line breaks: in a phone or e-mail
// cell they separate values as "," does, in any other cell each is written
// as one blank.
class TableConverter {
 public:
  // With `valuesOnly` the result holds the phone and e-mail columns alone (a
  // hashed file carries nothing in the clear).
  explicit TableConverter(ConversionOutput& output, bool valuesOnly = false, char16_t delimiter = kTab)
      : TableConverter(output, std::make_shared<DistinctValues>(), valuesOnly, delimiter) {}

  // Tells where the table starts from its first records (ReadFirstRecords),
  // writes the header row and the log's lines on the columns, and returns
  // how many of those records are no data rows: the title lines and the
  // header (a list has none). Call once, before the data rows.
  std::size_t Begin(std::span<const FirstRecord> first);
  // Whether data rows are converted: the start named or showed a phone or an e-mail column.
  bool converting() const { return summary_.columnsFound; }
  // A data row: a record as RowReader cuts it, and the text from its start
  // on (RowReader::FromRow), against which its quotes are read; in UTF-16
  // units or in UTF-8 bytes, each read by the same rules.
  void AddRecord(TextView record, TextView following);
  void AddRecord(std::string_view record, std::string_view following);
  // A data row whose cells come cut already (a line break in a cell as one
  // LF), as a workbook's sheet gives them, numbered `row`; `notes` are log
  // lines about it, written before its own.
  void AddCells(std::span<const TextView> cells, std::int64_t row, std::span<const Text> notes = {});
  // A log line about the table, written where the rows have come to.
  void AddNote(TextView line) { output_.AddLogLine(line); }
  // Ends a converter made by ContinueAt, after its last row: its values join the count.
  void EndStretch() { counting_.Flush(); }
  // Writes the closing lines of the log; call once, after the last row.
  ConversionSummary Finish(const ResultFacts& result);

  // A converter for a later stretch of the same table, so that stretches can be
  // converted side by side: it knows the columns from this converter's start,
  // numbers its rows on from `rowsBefore` data rows and counts the distinct
  // values together with this converter.
  TableConverter ContinueAt(ConversionOutput& output, std::int64_t rowsBefore) const;
  // Takes in the counts of a converter made by ContinueAt, after its last row.
  void Absorb(const TableConverter& part);

 private:
  // A column of the result that holds values: the first source of its kind.
  struct ValueColumn {
    std::size_t column;
    bool phone;
  };
  // What the start of the table told; shared by the converters of its stretches.
  struct Layout {
    std::vector<std::size_t> phoneSources, emailSources;  // in column order
    std::vector<ValueColumn> valueColumns;  // one or two, in column order
    std::vector<std::size_t> leftOut;       // the other sources, in column order: no cell of the result
    std::size_t firstSource = 0;            // a row must reach it to be read
    std::size_t columns = 0;                // the header's cells: a shorter row is filled up with empty ones
    StringList names;                       // the header's cells, or a list's "Колонка K"
    bool list = false;                      // no header: the first records showed the sources
    std::int64_t cellsLeftOut = 0;          // header cells a file of values alone does not carry
  };

  TableConverter(ConversionOutput& output, std::shared_ptr<DistinctValues> distinct, bool valuesOnly,
                 char16_t delimiter)
      : output_(output),
        distinct_(std::move(distinct)),
        counting_(*distinct_),
        valuesOnly_(valuesOnly),
        delimiter_(delimiter) {}
  // What a row is turned into, kept between rows only to reuse its memory;
  // one set for each kind of unit.
  template <typename Unit>
  struct RowWork {
    using View = std::basic_string_view<Unit>;
    BasicFieldSplitter<Unit> cellSplitter;
    BasicCellValues<Unit> phoneValues, emailValues;
    std::basic_string<Unit> blanked;
    std::vector<View> blankedCells, paddedCells;
    std::vector<BasicPhoneDigits<Unit>> phoneDigits;
    std::vector<View> phones, emails;
    std::basic_string<Unit> before, between, after;
  };
  template <typename Unit>
  using Cells = std::span<const std::basic_string_view<Unit>>;
  template <typename Unit>
  RowWork<Unit>& Work() {
    if constexpr (sizeof(Unit) == 1) {
      return narrow_;
    } else {
      return wide_;
    }
  }
  template <typename Unit>
  void AddRecordOf(std::basic_string_view<Unit> record, std::basic_string_view<Unit> following);
  template <typename Unit>
  Cells<Unit> WithoutLineBreaks(Cells<Unit> cells);
  void LogOpenQuoteOfHead(TextView column);
  void ReadHeader(const StringList& cells, Layout& layout);
  void ReadList(const TableStart& start, Layout& layout);
  void LogMissingColumns(const StringList& cells);
  void LogSources(const Layout& layout, bool phonesListed, bool emailsListed,
                  const std::vector<std::pair<std::size_t, bool>>& putAside);
  void LayOut(Layout& layout);
  void WriteHeaderRow(std::int64_t exactPhone, std::int64_t exactEmail);
  TextView ColumnName(std::size_t k);
  template <typename Unit>
  void ConvertCells(Cells<Unit> cells);
  template <typename Unit>
  void CollectPhones(Cells<Unit> cells);
  template <typename Unit>
  void CollectEmails(Cells<Unit> cells);
  template <typename Unit>
  void BuildFixedTexts(Cells<Unit> cells);
  template <typename Unit>
  void WriteRows(Cells<Unit> cells);
  template <typename Unit>
  void QuoteCells(std::basic_string<Unit>& out, Cells<Unit> cells, std::size_t from, std::size_t to, bool commaFirst);
  template <typename... Pieces>
  void Log(const Pieces&... pieces);

  ConversionOutput& output_;
  std::shared_ptr<DistinctValues> distinct_;  // shared by the converters of one table
  DistinctValues::Batch counting_;            // this converter's values on their way there
  bool valuesOnly_ = false;
  char16_t delimiter_ = kTab;
  bool empty_ = false;        // the table has no record at all
  std::int64_t nextRow_ = 1;  // the number of the next data row
  ConversionSummary summary_;
  std::shared_ptr<const Layout> layout_;

  RowWork<char16_t> wide_;
  RowWork<char> narrow_;
  Text row_, logLine_, columnName_;
  std::string logUtf8_;  // a line of Log, built in the bytes it is written in
};

// Writes one field of a result row: enclosed in double quotes, inner quotes doubled.
void AppendQuotedField(Text& row, TextView field);
void AppendQuotedField(std::string& row, std::string_view field);
void AppendQuotedField(ByteBuffer& row, std::string_view field);

}  // namespace ap
