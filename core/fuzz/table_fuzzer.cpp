// The table conversion on any text: every result row is well-formed CSV with
// as many fields as its source line has cells, phone and e-mail fields are in
// their one form, and the totals agree with what was produced.
#include <algorithm>
#include <string>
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

std::int64_t CountStartingWith(const StringList& log, const Text& prefix, const Text& suffix) {
  return std::count_if(log.begin(), log.end(), [&](const Text& l) { return l.starts_with(prefix) && l.ends_with(suffix); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Half the inputs get a header that names both columns, so that rows are converted.
  const bool withHeader = size > 0 && (data[0] & 1);
  Text text = fuzz::TextFromBytes(data + (size > 0), size > 0 ? size - 1 : 0);
  if (withHeader) text = u"a\tphone\tb\temail\r\n" + text;
  const StringList lines = SplitLines(text);

  StringList rows, log;
  const ConversionSummary summary = testing::ProcessTable(lines, rows, log, {.threads = 1});  // no thread per input
  // The source line of each row: the header's, then as many of each converted
  // line as the log says it made.
  std::vector<std::size_t> sourceLine;
  if (!rows.empty()) sourceLine.push_back(0);
  for (const auto& [line, count] : RowsPerLine(log)) sourceLine.insert(sourceLine.end(), static_cast<std::size_t>(count), line);
  fuzz::Require(sourceLine.size() == rows.size());

  std::int64_t phoneColumn = -1, emailColumn = -1;
  StringList fields;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t line = sourceLine[r];
    fuzz::Require(ReadCsvRecord(rows[r], fields));
    fuzz::Require(fields.size() == SplitFields(lines[line], kTab).size());
    if (line == 0) {
      for (std::size_t k = 0; k < fields.size(); ++k) {
        Text lower = fields[k];
        for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
        if (lower == u"phone") phoneColumn = static_cast<std::int64_t>(k);
        else if (lower == u"email") emailColumn = static_cast<std::int64_t>(k);
      }
      continue;
    }
    const Text& phone = fields[static_cast<std::size_t>(phoneColumn)];
    const Text& email = fields[static_cast<std::size_t>(emailColumn)];
    fuzz::Require(phone.empty() || (phone.size() == 11 && phone[0] == u'7' &&
                                    std::all_of(phone.begin(), phone.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })));
    fuzz::Require(email.empty() || (email.find(u'@') != Text::npos && email.front() > u' ' && email.back() > u' ' &&
                                    std::none_of(email.begin(), email.end(), [](char16_t c) { return c >= u'A' && c <= u'Z'; })));
    fuzz::Require(!(phone.empty() && email.empty()));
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
  const std::int64_t converted = CountStartingWith(log, u"Строка ", Text()) -
                                 CountStartingWith(log, u"Строка ", u"- удален") - skipped;
  fuzz::Require(converted + skipped == static_cast<std::int64_t>(lines.size()) - 1);
  fuzz::Require(std::find(log.begin(), log.end(), Concat(u"Всего строк в новой таблице: ", summary.resultRows)) !=
                log.end());
  fuzz::Require(std::find(log.begin(), log.end(), Concat(u"Пропущено строк: ", summary.skippedRows)) != log.end());
  return 0;
}
