#include "table_conversion.h"

#include <algorithm>

#include "text_format.h"

namespace ap {

namespace {

constexpr char16_t kSemicolon = u';';
constexpr char16_t kAt = u'@';

char16_t LowerLatin(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
}

// True when the cell, lower-cased as Latin letters only, equals the lower-case name.
bool IsHeaderName(TextView cell, TextView name) {
  return cell.size() == name.size() &&
         std::equal(cell.begin(), cell.end(), name.begin(),
                    [](char16_t c, char16_t n) { return LowerLatin(c) == n; });
}

// Strips space and every control character (U+0000 to U+0020) from both ends.
TextView Trim(TextView text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && text[begin] <= u' ') ++begin;
  while (end > begin && text[end - 1] <= u' ') --end;
  return text.substr(begin, end - begin);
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

void TableConverter::AddLine(TextView line) {
  if (lineCount_ == 0) {
    ReadHeader(line);
  } else if (summary_.columnsFound) {
    ConvertRow(line);
  }
  ++lineCount_;
}

void TableConverter::ReadHeader(TextView line) {
  const auto& cells = cellSplitter_.Split(line, kTab);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (IsHeaderName(cells[k], u"phone")) {
      phoneColumn_ = static_cast<std::int64_t>(k);
    } else if (IsHeaderName(cells[k], u"email")) {
      emailColumn_ = static_cast<std::int64_t>(k);
    }
  }
  Log(u"Найдена колонка phone: позиция ", phoneColumn_);
  Log(u"Найдена колонка email: позиция ", emailColumn_);
  if (phoneColumn_ < 0 || emailColumn_ < 0) {
    output_.AddLogLine(u"ОШИБКА: Не найдены обязательные колонки \"phone\" или \"email\"");
    return;
  }
  summary_.columnsFound = true;

  // Header cells are quoted exactly like data cells, so the file stays valid CSV.
  row_.clear();
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) row_ += kComma;
    AppendQuotedField(row_, cells[k]);
  }
  output_.AddRow(row_);
}

void TableConverter::ConvertRow(TextView line) {
  const std::int64_t rowNumber = lineCount_;
  const auto& cells = cellSplitter_.Split(line, kTab);
  if (static_cast<std::int64_t>(cells.size()) <= std::max(phoneColumn_, emailColumn_)) {
    ++summary_.skippedRows;
    Log(u"Строка ", rowNumber, u": пропущена (недостаточно колонок)");
    return;
  }

  CollectPhones(Trim(cells[static_cast<std::size_t>(phoneColumn_)]));
  CollectEmails(Trim(cells[static_cast<std::size_t>(emailColumn_)]));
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
void TableConverter::CollectPhones(TextView cell) {
  phoneCell_.assign(cell);
  std::replace(phoneCell_.begin(), phoneCell_.end(), kSemicolon, kComma);
  const auto& values = phoneSplitter_.Split(phoneCell_, kComma);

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

void TableConverter::CollectEmails(TextView cell) {
  // Lower-casing touches neither quotes nor separators, so the whole cell can be
  // lower-cased before it is split into values.
  emailCell_.resize(cell.size());
  std::transform(cell.begin(), cell.end(), emailCell_.begin(),
                 [](char16_t c) { return c == kSemicolon ? kComma : LowerLatin(c); });
  const auto& values = emailSplitter_.Split(emailCell_, kComma);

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

// Appends the cells [from, to) quoted, each after or before a comma.
void TableConverter::QuoteCells(Text& out, const std::vector<TextView>& cells, std::size_t from, std::size_t to,
                                bool commaFirst) {
  for (std::size_t k = from; k < to; ++k) {
    if (commaFirst) out += kComma;
    AppendQuotedField(out, cells[k]);
    if (!commaFirst) out += kComma;
  }
}

// Each result row differs from its siblings only in the phone and e-mail fields,
// so the quoted text around them is built once per source row.
void TableConverter::WriteRows(const std::vector<TextView>& cells) {
  const auto first = static_cast<std::size_t>(std::min(phoneColumn_, emailColumn_));
  const auto second = static_cast<std::size_t>(std::max(phoneColumn_, emailColumn_));
  before_.clear();
  QuoteCells(before_, cells, 0, first, false);
  between_.assign(1, kComma);
  QuoteCells(between_, cells, first + 1, second, false);
  after_.clear();
  QuoteCells(after_, cells, second + 1, cells.size(), true);

  output_.AddRows(RowBlock{.before = before_,
                           .between = between_,
                           .after = after_,
                           .phones = phones_,
                           .emails = emails_,
                           .phoneFirst = phoneColumn_ < emailColumn_});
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
  }
  if (result.fileBytes > result.serviceLimit) {
    output_.AddLogLine(u"ВНИМАНИЕ: Файл больше 1 ГБ - Яндекс Аудитории принимает файлы не больше 1 ГБ");
  }
  return summary_;
}

TableConverter TableConverter::ContinueAt(ConversionOutput& output, std::int64_t linesBefore) const {
  TableConverter part(output, distinct_);
  part.lineCount_ = linesBefore;
  part.phoneColumn_ = phoneColumn_;
  part.emailColumn_ = emailColumn_;
  part.summary_.columnsFound = summary_.columnsFound;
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
