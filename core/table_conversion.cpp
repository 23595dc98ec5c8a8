#include "table_conversion.h"

#include <algorithm>
#include <cstdint>

#include "email.h"
#include "header_names.h"
#include "text_format.h"

namespace ap {

namespace {

// How many header cells the log names when it finds no phone and no e-mail column.
constexpr std::size_t kHeadersNamed = 20;

// "\"Телефон\" (позиция 1)", as the log names a column.
void AppendCellName(Text& out, TextView cell, std::size_t position) {
  AppendAll(out, u"\"", cell, u"\" (позиция ", position, u")");
}

// A cell's line breaks as blanks, so that every row and log line stays one line.
Text Blanked(TextView cell) {
  Text text(cell);
  std::replace(text.begin(), text.end(), kLf, u' ');
  return text;
}

// "Колонка 3": a column with no header cell of its own, counted from 1.
Text NumberedColumn(std::size_t k) { return Concat(u"Колонка ", k + 1); }

}  // namespace

namespace {

template <typename Unit>
void Put(std::basic_string<Unit>& out, std::basic_string_view<Unit> piece) { out.append(piece); }
void Put(ByteBuffer& out, std::string_view piece) { out.Append(piece); }

template <typename Unit, typename Out>
void AppendQuoted(Out& row, std::basic_string_view<Unit> field) {
  constexpr Unit kQuotes[] = {'"', '"'};
  const std::basic_string_view<Unit> quote(kQuotes, 1);
  Put(row, quote);
  // Most fields hold no quote: found, or not, several units at a time.
  for (std::size_t q = scan::Find<Unit>(field, 0, '"'); q != field.size(); q = scan::Find<Unit>(field, 0, '"')) {
    Put(row, field.substr(0, q + 1));
    Put(row, quote);
    field.remove_prefix(q + 1);
  }
  Put(row, field);
  Put(row, quote);
}

}  // namespace

void AppendQuotedField(Text& row, TextView field) { AppendQuoted(row, field); }
void AppendQuotedField(std::string& row, std::string_view field) { AppendQuoted(row, field); }
void AppendQuotedField(ByteBuffer& row, std::string_view field) {
  if (scan::Find(field, 0, '"') != field.size()) return AppendQuoted(row, field);
  // A field without quotes, as nearly every value is, in one piece.
  char* const at = row.Extend(field.size() + 2);
  at[0] = '"';
  CopyBytes(field, at + 1)[0] = '"';
}

// Log lines are built in one reused buffer: a big table logs a line per row.
// They are built in UTF-8, the log's own bytes, from narrow literals, so that
// only the input's texts in them are encoded.
template <typename... Pieces>
void TableConverter::Log(const Pieces&... pieces) {
  logUtf8_.clear();
  AppendAll(logUtf8_, pieces...);
  output_.AddLogLineUtf8(logUtf8_);
}

std::size_t TableConverter::Begin(std::span<const FirstRecord> first) {
  if (first.empty()) {
    empty_ = true;
    return 0;
  }
  const TableStart start = FindTableStart(first);
  Layout layout;
  std::size_t taken = 0;
  switch (start.kind) {
    case TableStart::Kind::Header:
      // A title line's cells name no column; the header's name their own.
      for (std::size_t r = 0; r <= start.header; ++r) {
        for (const std::size_t k : first[r].openQuotes) {
          LogOpenQuoteOfHead(r == start.header ? Blanked(first[r].cells[k]) : NumberedColumn(k));
        }
      }
      if (start.header > 0) Log("Строки над заголовком пропущены: ", start.header);
      ReadHeader(first[start.header].cells, layout);
      taken = start.header + 1;
      break;
    case TableStart::Kind::List:
      output_.AddLogLine(u"Заголовок не найден: таблица прочитана как список без заголовка");
      ReadList(start, layout);
      break;
    case TableStart::Kind::None:
      for (const std::size_t k : first[0].openQuotes) LogOpenQuoteOfHead(Blanked(first[0].cells[k]));
      LogMissingColumns(first[0].cells);
      return 1;
  }
  return taken;
}

template <typename Unit>
auto TableConverter::WithoutLineBreaks(Cells<Unit> cells) -> Cells<Unit> {
  const Layout& layout = *layout_;
  RowWork<Unit>& work = Work<Unit>();
  const auto isSource = [&layout](std::size_t k) {
    return std::find(layout.phoneSources.begin(), layout.phoneSources.end(), k) != layout.phoneSources.end() ||
           std::find(layout.emailSources.begin(), layout.emailSources.end(), k) != layout.emailSources.end();
  };
  std::size_t units = 0;
  for (const auto cell : cells) units += cell.size();
  work.blanked.clear();
  work.blanked.reserve(units);  // never more than the cells: the views into it stay valid
  work.blankedCells.clear();
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (isSource(k) || cells[k].find(Unit('\n')) == std::basic_string_view<Unit>::npos) {
      work.blankedCells.push_back(cells[k]);
      continue;
    }
    const std::size_t at = work.blanked.size();
    for (const Unit c : cells[k]) work.blanked.push_back(c == '\n' ? Unit(' ') : c);
    work.blankedCells.emplace_back(work.blanked.data() + at, cells[k].size());
  }
  return work.blankedCells;
}

// The exact names come first, kind by kind: the rightmost cell named "phone"
// is the phone column and the only one. A kind without an exact name takes
// every cell its list names, left to right.
void TableConverter::ReadHeader(const StringList& header, Layout& layout) {
  for (const Text& cell : header) layout.names.push_back(Blanked(cell));
  const StringList& cells = layout.names;
  std::int64_t exactPhone = -1, exactEmail = -1;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (IsExactHeader(cells[k], u"phone")) {
      exactPhone = static_cast<std::int64_t>(k);
    } else if (IsExactHeader(cells[k], u"email")) {
      exactEmail = static_cast<std::int64_t>(k);
    }
  }
  // Beside an exact name, the same name with a number ("Phone 2") is a
  // further source of its kind; the other listed cells are put aside. A
  // kind without an exact name takes every cell the table names.
  std::vector<std::pair<std::size_t, bool>> putAside;  // (cell, phone?)
  std::vector<std::size_t> numberedPhones, numberedEmails;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const auto kIndex = static_cast<std::int64_t>(k);
    if (exactPhone >= 0 && kIndex != exactPhone && IsNumberedExactHeader(cells[k], u"phone")) {
      numberedPhones.push_back(k);
      continue;
    }
    if (exactEmail >= 0 && kIndex != exactEmail && IsNumberedExactHeader(cells[k], u"email")) {
      numberedEmails.push_back(k);
      continue;
    }
    const ColumnKind kind = ListedKind(cells[k]);
    if (kind == ColumnKind::None) continue;
    const bool phone = kind == ColumnKind::Phone;
    const std::int64_t exact = phone ? exactPhone : exactEmail;
    if (exact < 0) {
      (phone ? layout.phoneSources : layout.emailSources).push_back(k);
    } else if (kIndex != exact) {
      putAside.emplace_back(k, phone);
    }
  }
  if (exactPhone >= 0) {
    layout.phoneSources.assign(1, static_cast<std::size_t>(exactPhone));
    layout.phoneSources.insert(layout.phoneSources.end(), numberedPhones.begin(), numberedPhones.end());
  }
  if (exactEmail >= 0) {
    layout.emailSources.assign(1, static_cast<std::size_t>(exactEmail));
    layout.emailSources.insert(layout.emailSources.end(), numberedEmails.begin(), numberedEmails.end());
  }

  LogSources(layout, exactPhone < 0 || !numberedPhones.empty(), exactEmail < 0 || !numberedEmails.empty(), putAside);
  LayOut(layout);
  layout_ = std::make_shared<const Layout>(layout);
  WriteHeaderRow(exactPhone, exactEmail);
}

// A list names its columns by their place; its sources are the columns its values showed.
void TableConverter::ReadList(const TableStart& start, Layout& layout) {
  layout.list = true;
  layout.phoneSources = start.phoneColumns;
  layout.emailSources = start.emailColumns;
  for (std::size_t k = 0; k < start.columns; ++k) layout.names.push_back(NumberedColumn(k));
  LogSources(layout, true, true, {});
  LayOut(layout);
  layout_ = std::make_shared<const Layout>(layout);
  WriteHeaderRow(-1, -1);
}

// Messages 2, 3 and 4, and the header's cells, so that the user sees what was there.
void TableConverter::LogMissingColumns(const StringList& cells) {
  Log("Найдена колонка phone: позиция ", -1);
  Log("Найдена колонка email: позиция ", -1);
  output_.AddLogLine(u"ОШИБКА: Не найдены обязательные колонки \"phone\" или \"email\"");
  logLine_.assign(u"Заголовки таблицы: ");
  for (std::size_t k = 0; k < std::min(cells.size(), kHeadersNamed); ++k) {
    AppendAll(logLine_, k > 0 ? u", \"" : u"\"", Blanked(cells[k]), u"\"");
  }
  if (cells.size() > kHeadersNamed) logLine_ += u", …";
  output_.AddLogLine(logLine_);
}

// Messages 2 and 3 with the first sources, where the lists found them, and
// the listed cells that an exact name put aside; then a warning for a kind
// the table has no column of.
void TableConverter::LogSources(const Layout& layout, bool phonesListed, bool emailsListed,
                                const std::vector<std::pair<std::size_t, bool>>& putAside) {
  const auto first = [](const std::vector<std::size_t>& sources) {
    return sources.empty() ? std::int64_t{-1} : static_cast<std::int64_t>(sources[0]);
  };
  Log("Найдена колонка phone: позиция ", first(layout.phoneSources));
  Log("Найдена колонка email: позиция ", first(layout.emailSources));
  const auto logListed = [&](TextView intro, const std::vector<std::size_t>& sources, bool listed) {
    if (!listed || sources.empty()) return;
    logLine_.assign(intro);
    for (std::size_t n = 0; n < sources.size(); ++n) {
      if (n > 0) logLine_ += u", ";
      AppendCellName(logLine_, layout.names[sources[n]], sources[n]);
    }
    output_.AddLogLine(logLine_);
  };
  logListed(u"Телефоны взяты из колонок: ", layout.phoneSources, phonesListed);
  logListed(u"Email взяты из колонок: ", layout.emailSources, emailsListed);
  for (const auto& [k, phone] : putAside) {
    logLine_.assign(u"Колонка ");
    AppendCellName(logLine_, layout.names[k], k);
    logLine_ += phone ? u" не использована: есть колонка phone" : u" не использована: есть колонка email";
    output_.AddLogLine(logLine_);
  }
  if (layout.emailSources.empty()) output_.AddLogLine(u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны");
  if (layout.phoneSources.empty()) output_.AddLogLine(u"ВНИМАНИЕ: Не найдена колонка phone - в файле будут только email");
  summary_.columnsFound = true;
}

// Where the values go in the result, which cells it leaves out, and what a row must reach.
void TableConverter::LayOut(Layout& layout) {
  if (!layout.phoneSources.empty()) layout.valueColumns.push_back({layout.phoneSources[0], true});
  if (!layout.emailSources.empty()) layout.valueColumns.push_back({layout.emailSources[0], false});
  std::sort(layout.valueColumns.begin(), layout.valueColumns.end(),
            [](const ValueColumn& a, const ValueColumn& b) { return a.column < b.column; });
  for (const auto* sources : {&layout.phoneSources, &layout.emailSources}) {
    if (sources->size() > 1) layout.leftOut.insert(layout.leftOut.end(), sources->begin() + 1, sources->end());
  }
  std::sort(layout.leftOut.begin(), layout.leftOut.end());
  layout.firstSource = std::min(layout.phoneSources.empty() ? SIZE_MAX : *std::min_element(layout.phoneSources.begin(), layout.phoneSources.end()),
                                layout.emailSources.empty() ? SIZE_MAX : *std::min_element(layout.emailSources.begin(), layout.emailSources.end()));
  layout.columns = std::max(layout.names.size(), layout.valueColumns.back().column + 1);
  if (valuesOnly_) layout.cellsLeftOut = static_cast<std::int64_t>(layout.names.size() - layout.valueColumns.size());
}

// The header row: a kind found by its exact name keeps its cell as written;
// one found by the lists or by its values, or any in a file of values alone,
// is headed with the name the service reads.
void TableConverter::WriteHeaderRow(std::int64_t exactPhone, std::int64_t exactEmail) {
  const Layout& layout = *layout_;
  const std::vector<TextView> cells(layout.names.begin(), layout.names.end());
  BuildFixedTexts(Cells<char16_t>(cells));
  const auto header = [&](const ValueColumn& value) {
    const bool exact = static_cast<std::int64_t>(value.column) == (value.phone ? exactPhone : exactEmail);
    return exact && !valuesOnly_ ? cells[value.column] : TextView(value.phone ? u"phone" : u"email");
  };
  row_.assign(wide_.before);
  AppendQuotedField(row_, header(layout.valueColumns[0]));
  row_ += wide_.between;
  if (layout.valueColumns.size() > 1) AppendQuotedField(row_, header(layout.valueColumns[1]));
  row_ += wide_.after;
  output_.AddRow(row_);
}

// How the log names a column: by its header cell, or by its place.
TextView TableConverter::ColumnName(std::size_t k) {
  if (k < layout_->names.size()) return layout_->names[k];
  columnName_ = NumberedColumn(k);
  return columnName_;
}

// A quote that opened a cell and never closed: the cell, and all that
// follows it up to the end of its line, was read as text, which the user
// should know of (numbers in a note may have become rows).
void TableConverter::LogOpenQuoteOfHead(TextView column) {
  Log("Заголовок: кавычка в колонке \"", column, "\" не закрыта в пределах 100 строк - ячейка прочитана как текст");
}

void TableConverter::AddRecord(TextView record, TextView following) { AddRecordOf(record, following); }
void TableConverter::AddRecord(std::string_view record, std::string_view following) { AddRecordOf(record, following); }

// The row's cells, each line break in them written as one blank so that
// every result row and log line stays one line; the phone and e-mail sources
// keep theirs, which separate their values.
template <typename Unit>
void TableConverter::AddRecordOf(std::basic_string_view<Unit> record, std::basic_string_view<Unit> following) {
  if (!converting()) return;
  RowWork<Unit>& work = Work<Unit>();
  Cells<Unit> cells = work.cellSplitter.SplitRecord(record, following, static_cast<Unit>(delimiter_));
  for (const std::size_t k : work.cellSplitter.openQuotes()) {
    Log("Строка ", nextRow_, ": кавычка в колонке \"", ColumnName(k),
        "\" не закрыта в пределах 100 строк - ячейка прочитана как текст");
  }
  if (work.cellSplitter.lineBreaks()) cells = WithoutLineBreaks(cells);
  ConvertCells(cells);
  ++nextRow_;
}

void TableConverter::AddCells(std::span<const TextView> cells, std::int64_t row, std::span<const Text> notes) {
  if (!converting()) return;
  nextRow_ = row;
  for (const Text& note : notes) output_.AddLogLine(note);
  const bool breaks = std::any_of(cells.begin(), cells.end(), [](TextView cell) { return cell.find(kLf) != TextView::npos; });
  ConvertCells(breaks ? WithoutLineBreaks(cells) : Cells<char16_t>(cells));
  ++nextRow_;
}

// A row cut short (spreadsheets leave trailing empty cells out) is read with
// those cells empty, when it reaches a source column; one that reaches none,
// or a fragment without a single delimiter under a header of several cells,
// is skipped. A list has no header: its rows need only reach a source.
template <typename Unit>
void TableConverter::ConvertCells(Cells<Unit> given) {
  const Layout& layout = *layout_;
  RowWork<Unit>& work = Work<Unit>();
  const std::int64_t rowNumber = nextRow_;
  Cells<Unit> row = given;
  if (given.size() < layout.columns) {
    if (given.size() <= layout.firstSource || (given.size() == 1 && !layout.list)) {
      ++summary_.skippedRows;
      Log("Строка ", rowNumber, ": пропущена (недостаточно колонок)");
      return;
    }
    work.paddedCells.assign(given.begin(), given.end());
    work.paddedCells.resize(layout.columns);
    row = work.paddedCells;
  }
  const Cells<Unit> cells = row;

  CollectPhones(cells);
  CollectEmails(cells);
  if (work.phones.empty() && work.emails.empty()) {
    ++summary_.skippedRows;
    Log("Строка ", rowNumber, ": пропущена (нет валидных телефонов или email)");
    return;
  }
  for (const auto& phone : work.phoneDigits) counting_.AddPhone(phone);
  for (const auto email : work.emails) counting_.AddEmail(email);
  // A row with only one kind of value still yields rows, with the other field
  // empty; a kind the table has no column of counts none.
  const auto phoneCount = static_cast<std::int64_t>(layout.phoneSources.empty() ? 0 : std::max<std::size_t>(work.phones.size(), 1));
  const auto emailCount = static_cast<std::int64_t>(layout.emailSources.empty() ? 0 : std::max<std::size_t>(work.emails.size(), 1));
  if (work.phones.empty()) work.phones.emplace_back();
  if (work.emails.empty()) work.emails.emplace_back();

  WriteRows(cells);

  Log("Строка ", rowNumber, ": обработано - телефонов: ", phoneCount, ", email: ", emailCount,
      ", создано строк: ", static_cast<std::int64_t>(work.phones.size() * work.emails.size()));
  summary_.totalPhones += phoneCount;
  summary_.totalEmails += emailCount;
}

// Values are checked from the last to the first, so rejections are logged in that order.
template <typename Unit>
void TableConverter::CollectPhones(Cells<Unit> cells) {
  RowWork<Unit>& work = Work<Unit>();
  const auto& values = work.phoneValues.Split(cells, layout_->phoneSources, ColumnKind::Phone);
  work.phoneDigits.clear();
  for (auto value = values.rbegin(); value != values.rend(); ++value) {
    BasicPhoneDigits<Unit> digits;
    if (NormalizePhoneInto(*value, digits)) {
      work.phoneDigits.push_back(digits);
    } else if (IsScientificNumber(*value)) {
      Log("Строка ", nextRow_, ": телефон \"", *value,
          "\" записан в экспоненциальной форме - цифры потеряны в таблице, задайте колонке текстовый формат");
    } else {
      Log("Строка ", nextRow_, ": невалидный телефон \"", *value, "\" - удален");
    }
  }
  std::reverse(work.phoneDigits.begin(), work.phoneDigits.end());
  work.phones.clear();
  for (const auto& digits : work.phoneDigits) work.phones.emplace_back(digits.data(), digits.size());
}

template <typename Unit>
void TableConverter::CollectEmails(Cells<Unit> cells) {
  RowWork<Unit>& work = Work<Unit>();
  const auto& values = work.emailValues.Split(cells, layout_->emailSources, ColumnKind::Email);
  work.emails.clear();
  for (auto value = values.rbegin(); value != values.rend(); ++value) {
    const std::basic_string_view<Unit> email = AddressOf(*value);
    if (email.empty()) continue;
    if (!IsValidEmail(email)) {
      Log("Строка ", nextRow_, ": невалидный email \"", email, "\" - удален");
      continue;
    }
    work.emails.push_back(email);
  }
  std::reverse(work.emails.begin(), work.emails.end());
}

// Appends the cells [from, to) that the result keeps, quoted, each after or
// before a comma.
template <typename Unit>
void TableConverter::QuoteCells(std::basic_string<Unit>& out, Cells<Unit> cells, std::size_t from, std::size_t to,
                                bool commaFirst) {
  if (valuesOnly_) return;
  const std::vector<std::size_t>& leftOuts = layout_->leftOut;
  auto leftOut = std::lower_bound(leftOuts.begin(), leftOuts.end(), from);
  for (std::size_t k = from; k < to; ++k) {
    if (leftOut != leftOuts.end() && *leftOut == k) {
      ++leftOut;
      continue;
    }
    if (commaFirst) out += Unit(',');
    AppendQuotedField(out, cells[k]);
    if (!commaFirst) out += Unit(',');
  }
}

// The quoted text around the values, for the header row and each data row:
// before the first value column, between the two, after the last.
template <typename Unit>
void TableConverter::BuildFixedTexts(Cells<Unit> cells) {
  RowWork<Unit>& work = Work<Unit>();
  const std::vector<ValueColumn>& valueColumns = layout_->valueColumns;
  const std::size_t first = valueColumns.front().column, last = valueColumns.back().column;
  work.before.clear();
  QuoteCells(work.before, cells, 0, first, false);
  work.between.clear();
  if (valueColumns.size() > 1) {
    work.between += Unit(',');
    QuoteCells(work.between, cells, first + 1, last, false);
  }
  work.after.clear();
  QuoteCells(work.after, cells, last + 1, cells.size(), true);
}

// Each result row differs from its siblings only in the phone and e-mail fields,
// so the quoted text around them is built once per source row.
template <typename Unit>
void TableConverter::WriteRows(Cells<Unit> cells) {
  RowWork<Unit>& work = Work<Unit>();
  BuildFixedTexts(cells);
  output_.AddRows(BasicRowBlock<Unit>{.before = work.before,
                                      .between = work.between,
                                      .after = work.after,
                                      .phones = work.phones,
                                      .emails = work.emails,
                                      .phoneFirst = layout_->valueColumns.front().phone,
                                      .phoneColumn = !layout_->phoneSources.empty(),
                                      .emailColumn = !layout_->emailSources.empty()});
  summary_.resultRows += static_cast<std::int64_t>(work.phones.size() * work.emails.size());
}

// Every line that closes the log, in one place: what went wrong with the
// input as a whole, or the totals and the warnings about the file.
ConversionSummary TableConverter::Finish(const ResultFacts& result) {
  if (empty_) {
    output_.AddLogLine(u"ОШИБКА: Входные данные пусты");
    return summary_;
  }
  if (!summary_.columnsFound) return summary_;

  output_.AddLogLine(u"--- ИТОГИ ОБРАБОТКИ ---");
  Log("Всего строк в новой таблице: ", summary_.resultRows);
  Log("Пропущено строк: ", summary_.skippedRows);
  Log("Всего телефонов: ", summary_.totalPhones);
  Log("Всего email: ", summary_.totalEmails);
  counting_.Flush();
  Log("Уникальных телефонов: ", distinct_->PhoneCount(), ", уникальных email: ", distinct_->EmailCount());
  if (summary_.resultRows < 100) {
    output_.AddLogLine(u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100");
  }
  if (result.hashed) {
    output_.AddLogLine(u"Телефоны и email захешированы (SHA-256): при загрузке включите опцию «Хешированные данные» "
                       u"и выберите SHA-256");
    if (layout_->cellsLeftOut > 0) {
      Log("Остальные колонки в файл не записаны (", layout_->cellsLeftOut,
          "): в файле с хешами нет данных в открытом виде");
    }
  }
  if (result.fileBytes > result.serviceLimit) {
    output_.AddLogLine(u"ВНИМАНИЕ: Файл больше 1 ГБ - Яндекс Аудитории принимает файлы не больше 1 ГБ");
  }
  return summary_;
}

TableConverter TableConverter::ContinueAt(ConversionOutput& output, std::int64_t rowsBefore) const {
  TableConverter part(output, distinct_, valuesOnly_, delimiter_);
  part.nextRow_ = rowsBefore + 1;
  part.summary_.columnsFound = summary_.columnsFound;
  part.layout_ = layout_;
  return part;
}

void TableConverter::Absorb(const TableConverter& part) {
  nextRow_ = std::max(nextRow_, part.nextRow_);
  summary_.resultRows += part.summary_.resultRows;
  summary_.skippedRows += part.summary_.skippedRows;
  summary_.totalPhones += part.summary_.totalPhones;
  summary_.totalEmails += part.summary_.totalEmails;
}

}  // namespace ap
