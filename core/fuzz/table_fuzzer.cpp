// The table conversion on any text: every result row is well-formed CSV with
// as many fields as its source line has cells (but the source columns joined
// into another), phone and e-mail fields are in their one form, and the
// totals agree with what was produced.
#include <algorithm>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Most inputs get a header that names columns: both kinds exactly, several
  // of each by the lists, or phones alone.
  const TextView headers[] = {u"", u"a\tphone\tb\temail\r\n", u"Телефон\tx\tМобильный\tE-mail\tЭл. почта\r\n",
                              u"имя\tТел.\r\n"};
  Text text = fuzz::TextFromBytes(data + (size > 0), size > 0 ? size - 1 : 0);
  if (size > 0) text.insert(0, headers[data[0] % 4]);
  const StringList lines = SplitLines(text);

  StringList rows, log;
  const ConversionSummary summary = testing::ProcessTable(lines, rows, log, {.threads = 1});  // no thread per input
  // The source line of each row: the header's, then as many of each converted
  // line as the log says it made.
  std::vector<std::size_t> sourceLine;
  if (!rows.empty()) sourceLine.push_back(0);
  for (const auto& [line, count] : RowsPerLine(log)) sourceLine.insert(sourceLine.end(), static_cast<std::size_t>(count), line);
  fuzz::Require(sourceLine.size() == rows.size());
  // Every source column but the first of its kind is left out of the rows.
  const std::vector<std::size_t> leftOut = LeftOutSources(log);

  std::int64_t phoneColumn = -1, emailColumn = -1;
  StringList fields;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t line = sourceLine[r];
    fuzz::Require(ReadCsvRecord(rows[r], fields));
    const std::size_t cells = SplitFields(lines[line], kTab).size();
    fuzz::Require(fields.size() == cells - static_cast<std::size_t>(std::count_if(
                                               leftOut.begin(), leftOut.end(), [&](std::size_t k) { return k < cells; })));
    if (line == 0) {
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
    const Text phone = phoneColumn >= 0 ? fields[static_cast<std::size_t>(phoneColumn)] : Text();
    const Text email = emailColumn >= 0 ? fields[static_cast<std::size_t>(emailColumn)] : Text();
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
