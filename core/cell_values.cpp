#include "cell_values.h"

#include <algorithm>

#include "email.h"
#include "phone.h"

namespace ap {

namespace {

constexpr bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::size_t SkipBlanks(TextView text, std::size_t i) {
  while (i < text.size() && IsBlank(text[i])) ++i;
  return i;
}

// How long the separator of phones that starts at `i` is, or 0: "," (";"
// and line breaks are "," by now), or " ::: ", " / ", " или " with blanks
// around, in any letter case. `next` is where to look on when there is none:
// past a run of blanks, so that a long one is walked once.
std::size_t PhoneSeparatorAt(TextView text, std::size_t i, std::size_t& next) {
  next = i + 1;
  if (text[i] == kComma) return 1;
  if (!IsBlank(text[i])) return 0;
  const std::size_t word = SkipBlanks(text, i);
  next = word;
  if (word == text.size()) return 0;
  const char16_t first = text[word];
  if (first != u':' && first != u'/' && first != u'и' && first != u'И') return 0;
  for (const TextView separator : {TextView(u":::"), TextView(u"/"), TextView(u"или")}) {
    if (text.size() - word <= separator.size()) continue;
    const TextView at = text.substr(word, separator.size());
    if (!std::equal(at.begin(), at.end(), separator.begin(), [](char16_t c, char16_t s) { return LowerEmailUnit(c) == s; })) {
      continue;
    }
    const std::size_t after = word + separator.size();
    if (IsBlank(text[after])) return SkipBlanks(text, after) - i;
  }
  return 0;
}

// A comma inside a number in scientific form, "7,91612E+10", from the value
// that starts at `start`: no separator.
bool InScientificNumber(TextView text, std::size_t start, std::size_t comma) {
  std::size_t end = comma + 1;
  while (end < text.size() && !IsBlank(text[end]) && text[end] != kComma) ++end;
  return comma > start && IsDigit(text[comma - 1]) && IsScientificNumber(text.substr(start, end - start));
}

// Where a quoted value that opens at `open` closes: its closing quote (the
// first one not doubled), or npos.
std::size_t ClosingQuote(TextView text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != kQuote) continue;
    if (i + 1 < text.size() && text[i + 1] == kQuote) {
      ++i;
      continue;
    }
    return i;
  }
  return TextView::npos;
}

}  // namespace

const std::vector<TextView>& CellValues::Split(std::span<const TextView> cells, std::span<const std::size_t> sources,
                                               ColumnKind kind) {
  joined_.clear();
  ends_.clear();
  const bool emails = kind == ColumnKind::Email;
  for (const std::size_t k : sources) {
    if (k >= cells.size()) continue;
    const TextView cell = TrimBlanks(cells[k]);
    const std::size_t at = joined_.size();
    joined_.resize(at + cell.size());
    const auto to = joined_.begin() + static_cast<std::ptrdiff_t>(at);
    const auto separator = [](char16_t c) { return c == kSemicolon || c == kLf || c == kCr; };
    if (emails) {
      std::transform(cell.begin(), cell.end(), to, [&](char16_t c) { return separator(c) ? kComma : LowerEmailUnit(c); });
    } else {
      std::transform(cell.begin(), cell.end(), to, [&](char16_t c) { return separator(c) ? kComma : c; });
    }
    ends_.push_back(joined_.size());
  }
  values_.clear();
  unquoted_.clear();
  unquoted_.reserve(joined_.size());
  std::size_t start = 0;
  for (const std::size_t end : ends_) {
    const TextView cell = TextView(joined_).substr(start, end - start);
    if (emails) {
      SplitEmails(cell);
    } else {
      SplitPhones(cell);
    }
    start = end;
  }
  return values_;
}

TextView CellValues::Unquoted(TextView content) {
  if (content.find(kQuote) == TextView::npos) return content;
  const std::size_t first = unquoted_.size();
  for (std::size_t i = 0; i < content.size(); ++i) {
    unquoted_ += content[i];
    if (content[i] == kQuote) ++i;  // the first of a pair
  }
  return TextView(unquoted_).substr(first);
}

// A separator at the end leaves an empty value after it, as a delimiter at
// the end of a line leaves an empty cell.
void CellValues::SplitPhones(TextView cell) {
  if (cell.empty()) return;
  for (std::size_t pos = 0;;) {
    if (cell[pos] == kQuote) {
      const std::size_t close = ClosingQuote(cell, pos);
      std::size_t next = 0;
      const std::size_t separator = close == TextView::npos || close + 1 == cell.size() ? 0 : PhoneSeparatorAt(cell, close + 1, next);
      if (close != TextView::npos && (close + 1 == cell.size() || separator > 0)) {
        values_.push_back(Unquoted(cell.substr(pos + 1, close - pos - 1)));
        pos = close + 1 + separator;
        if (close + 1 == cell.size()) return;
        if (pos == cell.size()) break;
        continue;
      }
    }
    std::size_t end = pos, separator = 0;
    while (end < cell.size()) {
      const char16_t c = cell[end];
      if (c > u' ' && c < 0x00A0 && c != kComma) {  // most units: no separator starts here
        ++end;
        continue;
      }
      std::size_t next = 0;
      separator = PhoneSeparatorAt(cell, end, next);
      if (separator > 0 && !(c == kComma && InScientificNumber(cell, pos, end))) break;
      separator = 0;
      end = next;
    }
    values_.push_back(cell.substr(pos, end - pos));
    if (end == cell.size()) return;
    pos = end + separator;
    if (pos == cell.size()) break;
  }
  values_.emplace_back();
}

// Words are cut at "," and blanks, outside quotes and angle brackets. The
// words before an address in brackets, back to the last "," or " ::: ", are
// its name.
void CellValues::SplitEmails(TextView cell) {
  pending_.clear();
  const auto flush = [this] {
    values_.insert(values_.end(), pending_.begin(), pending_.end());
    pending_.clear();
  };
  std::size_t nextClose = 0;  // the next ">", found once for all the "<" before it
  bool closeSought = false;
  for (std::size_t pos = 0; pos < cell.size();) {
    if (cell[pos] == kComma) {
      flush();
      ++pos;
      continue;
    }
    if (IsBlank(cell[pos])) {
      ++pos;
      continue;
    }
    // A word: a quoted one, or one up to the next blank or "," outside
    // angle brackets; an address in brackets ends it.
    if (cell[pos] == kQuote) {
      const std::size_t close = ClosingQuote(cell, pos);
      if (close != TextView::npos && (close + 1 == cell.size() || IsBlank(cell[close + 1]) || cell[close + 1] == kComma ||
                                      cell[close + 1] == u'<')) {
        pending_.push_back(Unquoted(cell.substr(pos + 1, close - pos - 1)));
        pos = close + 1;
        continue;
      }
    }
    const auto inWord = [](char16_t c) { return (c > u' ' && c < 0x00A0) ? c != kComma && c != u'<' : !IsBlank(c); };
    std::size_t end = pos;
    while (end < cell.size() && inWord(cell[end])) ++end;
    if (end < cell.size() && cell[end] == u'<') {
      if (!closeSought || (nextClose != TextView::npos && nextClose < end)) {
        nextClose = cell.find(u'>', end);
        closeSought = true;
      }
      const std::size_t close = nextClose;
      if (close != TextView::npos) {
        // The name before the address goes, and the start of this word with it.
        pending_.clear();
        values_.push_back(cell.substr(end + 1, close - end - 1));
        pos = close + 1;
        continue;
      }
      while (end < cell.size() && !IsBlank(cell[end]) && cell[end] != kComma) ++end;  // a "<" alone: content
    }
    const TextView word = cell.substr(pos, end - pos);
    if (word == u":::") {
      flush();
    } else {
      pending_.push_back(word);
    }
    pos = end;
  }
  flush();
}

}  // namespace ap
