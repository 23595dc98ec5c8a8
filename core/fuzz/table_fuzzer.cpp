// The table conversion on any text: every result row is well-formed CSV with
// as many fields as its source record has cells, or the header's when it was
// cut short (but the source columns joined into another), phone and e-mail
// fields are in their one form, and the totals agree with what was produced;
// the text's UTF-8 converts to the same bytes (ProcessTable throws if not).
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/text_format.h"
#include "core/text_split.h"
#include "core/utf8.h"
#include "core/tests/support/list_conversion.h"
#include "fuzz_input.h"

using namespace ap;

namespace {

// The fields of one RFC 4180 record, or false when it is not one.
bool ReadCsvRecord(TextView row, StringList& fields) {
  fields.clear();
  std::size_t i = 0;
  for (;;) {
    if (i >= row.size() || row[i] != kQuote) return false;  // every field is quoted
    Text field;
    for (++i;; ++i) {
      if (i >= row.size()) return false;
      if (row[i] != kQuote) {
        field += row[i];
      } else if (i + 1 < row.size() && row[i + 1] == kQuote) {
        field += kQuote;
        ++i;
      } else {
        break;
      }
    }
    fields.push_back(field);
    ++i;
    if (i == row.size()) return true;
    if (row[i] != kComma) return false;
    ++i;
  }
}

// How many result rows each converted source line made, from the log's
// "Строка N: обработано - ..., создано строк: K" lines, in order.
std::vector<std::pair<std::size_t, std::int64_t>> RowsPerLine(const StringList& log) {
  std::vector<std::pair<std::size_t, std::int64_t>> made;
  const Text marker = u"создано строк: ";
  for (const Text& line : log) {
    const std::size_t at = line.find(marker);
    if (!line.starts_with(u"Строка ") || at == Text::npos) continue;
    made.emplace_back(std::stoull(ToUtf8(line.substr(7))), std::stoll(ToUtf8(line.substr(at + marker.size()))));
  }
  return made;
}

// The positions in "Телефоны взяты из колонок: ..." and "Email взяты из
// колонок: ..." but the first of each line.
std::vector<std::size_t> LeftOutSources(const StringList& log) {
  std::vector<std::size_t> leftOut;
  const Text marker = u" (позиция ";
  for (const Text& line : log) {
    if (!line.starts_with(u"Телефоны взяты из колонок: ") && !line.starts_with(u"Email взяты из колонок: ")) continue;
    bool first = true;
    for (std::size_t at = line.find(marker); at != Text::npos; at = line.find(marker, at + 1)) {
      if (!std::exchange(first, false)) leftOut.push_back(std::stoull(ToUtf8(line.substr(at + marker.size()))));
    }
  }
  return leftOut;
}

std::int64_t CountStartingWith(const StringList& log, const Text& prefix, const Text& suffix) {
  return std::count_if(log.begin(), log.end(), [&](const Text& l) { return l.starts_with(prefix) && l.ends_with(suffix); });
}

// The number in the first log line that starts with `prefix`, or -1.
std::int64_t NumberAfter(const StringList& log, const Text& prefix) {
  for (const Text& line : log) {
    if (line.starts_with(prefix)) return std::stoll(ToUtf8(line.substr(prefix.size())));
  }
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Most inputs get a header that names columns: both kinds exactly, several
  // of each by the lists, or phones alone; some a title line above it.
  const TextView headers[] = {u"", u"a\tphone\tb\temail\r\n", u"Телефон\tx\tМобильный\tE-mail\tЭл. почта\r\n",
                              u"имя\tТел.\r\n", u"Выгрузка от 01.12.2026\t\t\r\n\r\nid\tEmail\tphone\r\n"};
  Text text = fuzz::TextFromBytes(data + (size > 0), size > 0 ? size - 1 : 0);
  if (size > 0) text.insert(0, headers[data[0] % 5]);
  const StringList lines = SplitLines(text);

  StringList rows, log;
  const ConversionSummary summary = testing::ProcessTable(lines, rows, log, {.threads = 1});  // no thread per input
  // The records the conversion read, and where its data rows start among them.
  const std::vector<StringList> records = testing::ReadRecords(testing::JoinLines(lines), kTab);
  const bool list = std::find(log.begin(), log.end(), u"Заголовок не найден: таблица прочитана как список без заголовка") != log.end();
  const std::size_t titles = static_cast<std::size_t>(std::max<std::int64_t>(0, NumberAfter(log, u"Строки над заголовком пропущены: ")));
  const std::size_t firstData = list ? 0 : titles + 1;
  // The source record of each row: none for the header, then as many of
  // each converted row as the log says it made.
  std::vector<std::size_t> sourceRecord;
  if (!rows.empty()) sourceRecord.push_back(SIZE_MAX);
  for (const auto& [row, count] : RowsPerLine(log)) {
    sourceRecord.insert(sourceRecord.end(), static_cast<std::size_t>(count), firstData + row - 1);
  }
  fuzz::Require(sourceRecord.size() == rows.size());
  // Every source column but the first of its kind is left out of the rows.
  const std::vector<std::size_t> leftOut = LeftOutSources(log);
  const auto leftOutBelow = [&leftOut](std::size_t cells) {
    return static_cast<std::size_t>(std::count_if(leftOut.begin(), leftOut.end(), [&](std::size_t k) { return k < cells; }));
  };

  std::int64_t phoneColumn = -1, emailColumn = -1;
  std::size_t columns = 0;  // the header's cells, which a row cut short is filled up to
  StringList fields;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    fuzz::Require(ReadCsvRecord(rows[r], fields));
    if (r == 0) {
      columns = fields.size() + leftOut.size();
      if (!list) fuzz::Require(records[titles].size() == columns);
      // The rightmost cell of each name, which holds the values.
      for (std::size_t k = 0; k < fields.size(); ++k) {
        Text lower = fields[k];
        for (char16_t& c : lower) c = LowerLatin(c);
        if (lower == u"phone") phoneColumn = static_cast<std::int64_t>(k);
        else if (lower == u"email") emailColumn = static_cast<std::int64_t>(k);
      }
      fuzz::Require(phoneColumn >= 0 || emailColumn >= 0);
      continue;
    }
    const std::size_t cells = std::max(records[sourceRecord[r]].size(), columns);
    fuzz::Require(fields.size() == cells - leftOutBelow(cells));
    const Text phone = phoneColumn >= 0 ? fields[static_cast<std::size_t>(phoneColumn)] : Text();
    const Text email = emailColumn >= 0 ? fields[static_cast<std::size_t>(emailColumn)] : Text();
    fuzz::Require(phone.empty() || (phone.size() == 11 && phone[0] == u'7' &&
                                    std::all_of(phone.begin(), phone.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })));
    fuzz::Require(email.empty() || (email.find(u'@') != Text::npos && email.front() > u' ' && email.back() > u' ' &&
                                    std::none_of(email.begin(), email.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; })));
    fuzz::Require(!(phone.empty() && email.empty()));
    // No result row spans lines.
    for (const Text& field : fields) fuzz::Require(field.find_first_of(u"\r\n") == Text::npos);
  }

  if (!summary.columnsFound) {
    fuzz::Require(rows.empty());
    return 0;
  }
  fuzz::Require(summary.resultRows == static_cast<std::int64_t>(rows.size()) - 1);
  fuzz::Require(log.back() == u"ВНИМАНИЕ: Меньше 100 записей - Яндекс Аудитории требует минимум 100" ||
                summary.resultRows >= 100);
  const std::int64_t skipped = CountStartingWith(log, u"Строка ", u": пропущена (недостаточно колонок)") +
                               CountStartingWith(log, u"Строка ", u": пропущена (нет валидных телефонов или email)");
  fuzz::Require(skipped == summary.skippedRows);
  const std::int64_t notes = CountStartingWith(log, u"Строка ", u"- удален") +
                             CountStartingWith(log, u"Строка ", u" - ячейка прочитана как текст") +
                             CountStartingWith(log, u"Строка ", u"задайте колонке текстовый формат");
  const std::int64_t converted = CountStartingWith(log, u"Строка ", Text()) - notes - skipped;
  fuzz::Require(converted + skipped == static_cast<std::int64_t>(records.size() - firstData));
  fuzz::Require(std::find(log.begin(), log.end(), Concat(u"Всего строк в новой таблице: ", summary.resultRows)) !=
                log.end());
  fuzz::Require(std::find(log.begin(), log.end(), Concat(u"Пропущено строк: ", summary.skippedRows)) != log.end());
  return 0;
}
