#include "table_conversion.h"

#include <algorithm>

#include "header_names.h"
#include "text_format.h"

namespace ap {

namespace {

constexpr char16_t kAt = u'@';
// How many header cells the log names when it finds no phone and no e-mail column.
constexpr std::size_t kHeadersNamed = 20;

// The source cells of one kind as one text: each trimmed, ";" and line
// breaks read as ",", `convert` applied; `ends` marks where each ends, so
// that each is split on its own. A source that the row does not reach adds
// nothing.
template <typename Convert>
void JoinSources(const std::vector<TextView>& cells, const std::vector<std::size_t>& sources, Text& joined,
                 std::vector<std::size_t>& ends, Convert convert) {
  joined.clear();
  ends.clear();
  for (const std::size_t k : sources) {
    if (k >= cells.size()) break;
    const TextView cell = Trim(cells[k]);
    const std::size_t at = joined.size();
    joined.resize(at + cell.size());
    std::transform(cell.begin(), cell.end(), joined.begin() + static_cast<std::ptrdiff_t>(at),
                   [&convert](char16_t c) { return c == kSemicolon || c == kLf ? kComma : convert(c); });
    ends.push_back(joined.size());
  }
}

// The values of the sources joined by JoinSources, each source split on its own.
const std::vector<TextView>& SplitSources(FieldSplitter& splitter, TextView joined, const std::vector<std::size_t>& ends) {
  splitter.Begin(joined.size());
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    splitter.Add(joined.substr(start, end - start), kComma);
    start = end;
  }
  return splitter.fields();
}

// "\"Телефон\" (позиция 1)", as the log names a header cell.
void AppendCellName(Text& out, TextView cell, std::size_t position) {
  AppendAll(out, u"\"", cell, u"\" (позиция ", position, u")");
}

}  // namespace

void AppendQuotedField(Text& row, TextView field) {
  row += kQuote;
  for (std::size_t q = field.find(kQuote); q != TextView::npos; q = field.find(kQuote)) {
    row.append(field.substr(0, q + 1));
    row += kQuote;
    field.remove_prefix(q + 1);
  }
  row += field;
  row += kQuote;
}

// Log lines are built in one reused buffer: a big table logs a line per row.
template <typename... Pieces>
void TableConverter::Log(const Pieces&... pieces) {
  logLine_.clear();
  AppendAll(logLine_, pieces...);
  output_.AddLogLine(logLine_);
}

void TableConverter::AddLine(TextView row) {
  if (lineCount_ == 0) {
    ReadHeader(row);
  } else if (summary_.columnsFound) {
    ConvertRow(row);
  }
  ++lineCount_;
}

// The row's cells, each line break in them written as one blank so that
// every result row and log line stays one line; with `keepSources` the phone
// and e-mail sources keep theirs, which separate their values.
const std::vector<TextView>& TableConverter::SplitCells(TextView row, bool keepSources) {
  const auto& cells = cellSplitter_.SplitRow(row, delimiter_);
  if (!cellSplitter_.lineBreaks()) return cells;
  const auto isSource = [this](std::size_t k) {
    return std::find(phoneSources_.begin(), phoneSources_.end(), k) != phoneSources_.end() ||
           std::find(emailSources_.begin(), emailSources_.end(), k) != emailSources_.end();
  };
  blanked_.clear();
  blanked_.reserve(row.size());  // never more than the row: the views into it stay valid
  blankedCells_.clear();
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if ((keepSources && isSource(k)) || cells[k].find(kLf) == TextView::npos) {
      blankedCells_.push_back(cells[k]);
      continue;
    }
    const std::size_t at = blanked_.size();
    for (const char16_t c : cells[k]) blanked_.push_back(c == kLf ? u' ' : c);
    blankedCells_.emplace_back(blanked_.data() + at, cells[k].size());
  }
  return blankedCells_;
}

// The exact names come first, kind by kind: the rightmost cell named "phone"
// is the phone column and the only one. A kind without an exact name takes
// every cell its list names, left to right.
void TableConverter::ReadHeader(TextView line) {
  const auto& cells = SplitCells(line, /*keepSources=*/false);
  std::int64_t exactPhone = -1, exactEmail = -1;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (IsExactHeader(cells[k], u"phone")) {
      exactPhone = static_cast<std::int64_t>(k);
    } else if (IsExactHeader(cells[k], u"email")) {
      exactEmail = static_cast<std::int64_t>(k);
    }
  }
  // The listed cells: the sources of a kind without an exact name, and
  // otherwise put aside.
  std::vector<std::pair<std::size_t, bool>> putAside;  // (cell, phone?)
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const ColumnKind kind = ListedKind(cells[k]);
    if (kind == ColumnKind::None) continue;
    const bool phone = kind == ColumnKind::Phone;
    const std::int64_t exact = phone ? exactPhone : exactEmail;
    if (exact < 0) {
      (phone ? phoneSources_ : emailSources_).push_back(k);
    } else if (static_cast<std::int64_t>(k) != exact) {
      putAside.emplace_back(k, phone);
    }
  }
  if (exactPhone >= 0) phoneSources_.assign(1, static_cast<std::size_t>(exactPhone));
  if (exactEmail >= 0) emailSources_.assign(1, static_cast<std::size_t>(exactEmail));

  LogSources(cells, exactPhone < 0, exactEmail < 0, putAside);
  if (phoneSources_.empty() && emailSources_.empty()) {
    output_.AddLogLine(u"ОШИБКА: Не найдены обязательные колонки \"phone\" или \"email\"");
    logLine_.assign(u"Заголовки таблицы: ");
    for (std::size_t k = 0; k < std::min(cells.size(), kHeadersNamed); ++k) {
      AppendAll(logLine_, k > 0 ? u", \"" : u"\"", cells[k], u"\"");
    }
    if (cells.size() > kHeadersNamed) logLine_ += u", …";
    output_.AddLogLine(logLine_);
    return;
  }
  if (emailSources_.empty()) output_.AddLogLine(u"ВНИМАНИЕ: Не найдена колонка email - в файле будут только телефоны");
  if (phoneSources_.empty()) output_.AddLogLine(u"ВНИМАНИЕ: Не найдена колонка phone - в файле будут только email");
  summary_.columnsFound = true;
  LayOut(cells);

  // The header row: a kind found by its exact name keeps its cell as written;
  // one found by the lists, or any in a file of values alone, is headed with
  // the name the service reads.
  BuildFixedTexts(cells);
  const auto header = [&](const ValueColumn& value) {
    const bool exact = value.column == static_cast<std::size_t>(value.phone ? exactPhone : exactEmail);
    return exact && !valuesOnly_ ? cells[value.column] : TextView(value.phone ? u"phone" : u"email");
  };
  row_.assign(before_);
  AppendQuotedField(row_, header(valueColumns_[0]));
  row_ += between_;
  if (valueColumns_.size() > 1) AppendQuotedField(row_, header(valueColumns_[1]));
  row_ += after_;
  output_.AddRow(row_);
}

// Messages 2 and 3 with the first sources, where the lists found them, and
// the listed cells that an exact name put aside.
void TableConverter::LogSources(const std::vector<TextView>& cells, bool phonesListed, bool emailsListed,
                                const std::vector<std::pair<std::size_t, bool>>& putAside) {
  const auto first = [](const std::vector<std::size_t>& sources) {
    return sources.empty() ? std::int64_t{-1} : static_cast<std::int64_t>(sources[0]);
  };
  Log(u"Найдена колонка phone: позиция ", first(phoneSources_));
  Log(u"Найдена колонка email: позиция ", first(emailSources_));
  const auto logListed = [&](TextView intro, const std::vector<std::size_t>& sources, bool listed) {
    if (!listed || sources.empty()) return;
    logLine_.assign(intro);
    for (std::size_t n = 0; n < sources.size(); ++n) {
      if (n > 0) logLine_ += u", ";
      AppendCellName(logLine_, cells[sources[n]], sources[n]);
    }
    output_.AddLogLine(logLine_);
  };
  logListed(u"Телефоны взяты из колонок: ", phoneSources_, phonesListed);
  logListed(u"Email взяты из колонок: ", emailSources_, emailsListed);
  for (const auto& [k, phone] : putAside) {
    logLine_.assign(u"Колонка ");
    AppendCellName(logLine_, cells[k], k);
    logLine_ += phone ? u" не использована: есть колонка phone" : u" не использована: есть колонка email";
    output_.AddLogLine(logLine_);
  }
}

// Where the values go in the result, and which cells it leaves out.
void TableConverter::LayOut(const std::vector<TextView>& cells) {
  if (!phoneSources_.empty()) valueColumns_.push_back({phoneSources_[0], true});
  if (!emailSources_.empty()) valueColumns_.push_back({emailSources_[0], false});
  std::sort(valueColumns_.begin(), valueColumns_.end(), [](const ValueColumn& a, const ValueColumn& b) { return a.column < b.column; });
  reachNeeded_ = valueColumns_.back().column + 1;
  for (const auto* sources : {&phoneSources_, &emailSources_}) {
    if (sources->size() > 1) leftOut_.insert(leftOut_.end(), sources->begin() + 1, sources->end());
  }
  std::sort(leftOut_.begin(), leftOut_.end());
  if (valuesOnly_) cellsLeftOut_ = static_cast<std::int64_t>(cells.size() - valueColumns_.size());
}

void TableConverter::ConvertRow(TextView line) {
  const std::int64_t rowNumber = lineCount_;
  const auto& cells = SplitCells(line, /*keepSources=*/true);
  if (cells.size() < reachNeeded_) {
    ++summary_.skippedRows;
    Log(u"Строка ", rowNumber, u": пропущена (недостаточно колонок)");
    return;
  }

  CollectPhones(cells);
  CollectEmails(cells);
  if (phones_.empty() && emails_.empty()) {
    ++summary_.skippedRows;
    Log(u"Строка ", rowNumber, u": пропущена (нет валидных телефонов или email)");
    return;
  }
  for (const PhoneDigits& phone : phoneDigits_) counting_.AddPhone(phone);
  for (const TextView email : emails_) counting_.AddEmail(email);
  // A row with only one kind of value still yields rows, with the other field empty.
  if (phones_.empty()) phones_.emplace_back();
  if (emails_.empty()) emails_.emplace_back();

  WriteRows(cells);

  const auto phoneCount = static_cast<std::int64_t>(phones_.size());
  const auto emailCount = static_cast<std::int64_t>(emails_.size());
  Log(u"Строка ", rowNumber, u": обработано - телефонов: ", phoneCount, u", email: ", emailCount,
      u", создано строк: ", phoneCount * emailCount);
  summary_.totalPhones += phoneCount;
  summary_.totalEmails += emailCount;
}

// Values are checked from the last to the first, so rejections are logged in that order.
void TableConverter::CollectPhones(const std::vector<TextView>& cells) {
  JoinSources(cells, phoneSources_, phoneCells_, cellEnds_, [](char16_t c) { return c; });
  const auto& values = SplitSources(phoneSplitter_, phoneCells_, cellEnds_);

  phoneDigits_.clear();
  for (auto value = values.rbegin(); value != values.rend(); ++value) {
    PhoneDigits digits;
    if (NormalizePhoneInto(*value, digits)) {
      phoneDigits_.push_back(digits);
    } else {
      Log(u"Строка ", lineCount_, u": невалидный телефон \"", *value, u"\" - удален");
    }
  }
  std::reverse(phoneDigits_.begin(), phoneDigits_.end());
  phones_.clear();
  for (const auto& digits : phoneDigits_) phones_.emplace_back(digits.data(), digits.size());
}

void TableConverter::CollectEmails(const std::vector<TextView>& cells) {
  // Lower-casing touches neither quotes nor separators, so the whole cell can be
  // lower-cased before it is split into values.
  JoinSources(cells, emailSources_, emailCells_, cellEnds_, LowerLatin);
  const auto& values = SplitSources(emailSplitter_, emailCells_, cellEnds_);

  emails_.clear();
  for (auto value = values.rbegin(); value != values.rend(); ++value) {
    const TextView email = Trim(*value);
    if (email.empty()) continue;
    if (email.find(kAt) == TextView::npos) {
      Log(u"Строка ", lineCount_, u": невалидный email \"", email, u"\" - удален");
      continue;
    }
    emails_.push_back(email);
  }
  std::reverse(emails_.begin(), emails_.end());
}

// Appends the cells [from, to) that the result keeps, quoted, each after or
// before a comma.
void TableConverter::QuoteCells(Text& out, const std::vector<TextView>& cells, std::size_t from, std::size_t to,
                                bool commaFirst) {
  if (valuesOnly_) return;
  auto leftOut = std::lower_bound(leftOut_.begin(), leftOut_.end(), from);
  for (std::size_t k = from; k < to; ++k) {
    if (leftOut != leftOut_.end() && *leftOut == k) {
      ++leftOut;
      continue;
    }
    if (commaFirst) out += kComma;
    AppendQuotedField(out, cells[k]);
    if (!commaFirst) out += kComma;
  }
}

// The quoted text around the values, for the header row and each data row:
// before the first value column, between the two, after the last.
void TableConverter::BuildFixedTexts(const std::vector<TextView>& cells) {
  const std::size_t first = valueColumns_.front().column, last = valueColumns_.back().column;
  before_.clear();
  QuoteCells(before_, cells, 0, first, false);
  between_.clear();
  if (valueColumns_.size() > 1) {
    between_ += kComma;
    QuoteCells(between_, cells, first + 1, last, false);
  }
  after_.clear();
  QuoteCells(after_, cells, last + 1, cells.size(), true);
}

// Each result row differs from its siblings only in the phone and e-mail fields,
// so the quoted text around them is built once per source row.
void TableConverter::WriteRows(const std::vector<TextView>& cells) {
  BuildFixedTexts(cells);
  output_.AddRows(RowBlock{.before = before_,
                           .between = between_,
                           .after = after_,
                           .phones = phones_,
                           .emails = emails_,
                           .phoneFirst = valueColumns_.front().phone,
                           .phoneColumn = !phoneSources_.empty(),
                           .emailColumn = !emailSources_.empty()});
  summary_.resultRows += static_cast<std::int64_t>(phones_.size() * emails_.size());
}

// Every line that closes the log, in one place: what went wrong with the
// input as a whole, or the totals and the warnings about the file.
ConversionSummary TableConverter::Finish(const ResultFacts& result) {
  if (lineCount_ == 0) {
    output_.AddLogLine(u"ОШИБКА: Входные данные пусты");
    return summary_;
  }
  if (!summary_.columnsFound) return summary_;

  output_.AddLogLine(u"--- ИТОГИ ОБРАБОТКИ ---");
  Log(u"Всего строк в новой таблице: ", summary_.resultRows);
  Log(u"Пропущено строк: ", summary_.skippedRows);
  Log(u"Всего телефонов: ", summary_.totalPhones);
  Log(u"Всего email: ", summary_.totalEmails);
  counting_.Flush();
  Log(u"Уникальных телефонов: ", distinct_->PhoneCount(), u", уникальных email: ", distinct_->EmailCount());
  if (summary_.resultRows < 100) {
    output_.AddLogLine(u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100");
  }
  if (result.hashed) {
    output_.AddLogLine(u"Телефоны и email захешированы (SHA-256): при загрузке включите опцию «Хешированные данные» "
                       u"и выберите SHA-256");
    if (cellsLeftOut_ > 0) {
      Log(u"Остальные колонки в файл не записаны (", cellsLeftOut_,
          u"): в файле с хешами нет данных в открытом виде");
    }
  }
  if (result.fileBytes > result.serviceLimit) {
    output_.AddLogLine(u"ВНИМАНИЕ: Файл больше 1 ГБ - Яндекс Аудитории принимает файлы не больше 1 ГБ");
  }
  return summary_;
}

TableConverter TableConverter::ContinueAt(ConversionOutput& output, std::int64_t linesBefore) const {
  TableConverter part(output, distinct_, valuesOnly_, delimiter_);
  part.lineCount_ = linesBefore;
  part.summary_.columnsFound = summary_.columnsFound;
  part.phoneSources_ = phoneSources_;
  part.emailSources_ = emailSources_;
  part.valueColumns_ = valueColumns_;
  part.leftOut_ = leftOut_;
  part.reachNeeded_ = reachNeeded_;
  return part;
}

void TableConverter::Absorb(const TableConverter& part) {
  lineCount_ = std::max(lineCount_, part.lineCount_);
  summary_.resultRows += part.summary_.resultRows;
  summary_.skippedRows += part.summary_.skippedRows;
  summary_.totalPhones += part.summary_.totalPhones;
  summary_.totalEmails += part.summary_.totalEmails;
}

}  // namespace ap
