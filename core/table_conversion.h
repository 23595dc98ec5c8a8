// Turns a tab-separated table with "phone" and "email" columns into result rows:
// one row for each combination of a source row's valid phones and addresses.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "distinct_values.h"
#include "phone.h"
#include "text.h"
#include "text_split.h"

namespace ap {

// The result rows of one source row: for each phone, for each e-mail, the row
// before + phone + between + email + after (email first when its column is).
// The fixed texts hold the other cells, quoted, and the commas; the values
// are as they go into the file, not yet quoted. A kind the table has no
// column for has one empty entry, which is not written.
struct RowBlock {
  TextView before, between, after;
  std::span<const TextView> phones, emails;
  bool phoneFirst = true;
  bool phoneColumn = true, emailColumn = true;
};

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
  virtual void AddLogLine(TextView line) = 0;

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
// through it. The first row is the header: it names the phone and the
// e-mail columns exactly ("phone", "email") or by the lists of
// header_names.h, one or several of each kind. A row is a line of
// tab-separated text, or a record of a `;` or `,` file (table_rows.h), whose
// cells may hold line breaks: in a phone or e-mail cell they separate values
// as "," does, in any other cell each is written as one blank.
class TableConverter {
 public:
  // With `valuesOnly` the result holds the phone and e-mail columns alone (a
  // hashed file carries nothing in the clear).
  explicit TableConverter(ConversionOutput& output, bool valuesOnly = false, char16_t delimiter = kTab)
      : output_(output),
        distinct_(std::make_shared<DistinctValues>()),
        counting_(*distinct_),
        valuesOnly_(valuesOnly),
        delimiter_(delimiter) {}

  void AddLine(TextView row);
  // Ends a converter made by ContinueAt, after its last line: its values join the count.
  void EndStretch() { counting_.Flush(); }
  // Writes the closing lines of the log; call once, after the last line.
  ConversionSummary Finish(const ResultFacts& result);

  // A converter for a later stretch of the same table, so that stretches can be
  // converted side by side: it knows the columns from this converter's header,
  // numbers its rows on from `linesBefore` (header included) and counts the
  // distinct values together with this converter.
  TableConverter ContinueAt(ConversionOutput& output, std::int64_t linesBefore) const;
  // Takes in the counts of a converter made by ContinueAt, after its last line.
  void Absorb(const TableConverter& part);

 private:
  // A column of the result that holds values: the first source of its kind.
  struct ValueColumn {
    std::size_t column;
    bool phone;
  };

  TableConverter(ConversionOutput& output, std::shared_ptr<DistinctValues> distinct, bool valuesOnly,
                 char16_t delimiter)
      : output_(output),
        distinct_(std::move(distinct)),
        counting_(*distinct_),
        valuesOnly_(valuesOnly),
        delimiter_(delimiter) {}
  const std::vector<TextView>& SplitCells(TextView row, bool keepSources);
  void ReadHeader(TextView line);
  void LogSources(const std::vector<TextView>& cells, bool phonesListed, bool emailsListed,
                  const std::vector<std::pair<std::size_t, bool>>& putAside);
  void LayOut(const std::vector<TextView>& cells);
  void ConvertRow(TextView line);
  void CollectPhones(const std::vector<TextView>& cells);
  void CollectEmails(const std::vector<TextView>& cells);
  void BuildFixedTexts(const std::vector<TextView>& cells);
  void WriteRows(const std::vector<TextView>& cells);
  void QuoteCells(Text& out, const std::vector<TextView>& cells, std::size_t from, std::size_t to, bool commaFirst);
  template <typename... Pieces>
  void Log(const Pieces&... pieces);

  ConversionOutput& output_;
  std::shared_ptr<DistinctValues> distinct_;  // shared by the converters of one table
  DistinctValues::Batch counting_;            // this converter's values on their way there
  bool valuesOnly_ = false;
  char16_t delimiter_ = kTab;
  std::int64_t lineCount_ = 0;
  ConversionSummary summary_;

  // Read from the header line.
  std::vector<std::size_t> phoneSources_, emailSources_;  // in column order
  std::vector<ValueColumn> valueColumns_;  // one or two, in column order
  std::vector<std::size_t> leftOut_;       // the other sources, in column order: no cell of the result
  std::size_t reachNeeded_ = 0;            // the cells a row needs: past every value column
  std::int64_t cellsLeftOut_ = 0;          // header cells a file of values alone does not carry

  // Per-row working storage, kept between rows only to reuse its memory.
  FieldSplitter cellSplitter_, phoneSplitter_, emailSplitter_;
  Text phoneCells_, emailCells_, blanked_;
  std::vector<TextView> blankedCells_;
  std::vector<std::size_t> cellEnds_;
  std::vector<PhoneDigits> phoneDigits_;
  std::vector<TextView> phones_, emails_;
  Text before_, between_, after_, row_, logLine_;
};

// Writes one field of a result row: enclosed in double quotes, inner quotes doubled.
void AppendQuotedField(Text& row, TextView field);

}  // namespace ap
