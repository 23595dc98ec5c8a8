#include "cell_values.h"

#include <algorithm>

#include "email.h"
#include "phone.h"

namespace ap {

namespace {

template <typename Unit>
using View = std::basic_string_view<Unit>;

template <typename Unit>
constexpr bool IsDigit(Unit c) { return c >= '0' && c <= '9'; }

// Below this, a unit is an ASCII character, which the scans take at a glance;
// from it on, BlankAt tells.
constexpr unsigned kFirstUndecided = 0x80;

template <typename Unit>
std::size_t SkipBlanks(View<Unit> text, std::size_t i) {
  for (std::size_t blank; i < text.size() && (blank = BlankAt(text, i)) > 0;) i += blank;
  return i;
}

// How long the separator of phones that starts at `i` is, or 0: "," (";"
// and line breaks are "," by now), or " ::: ", " / ", " или " with blanks
// around, in any letter case. `next` is where to look on when there is none:
// past a run of blanks, so that a long one is walked once.
template <typename Unit>
std::size_t PhoneSeparatorAt(View<Unit> text, std::size_t i, std::size_t& next) {
  next = i + 1;
  if (text[i] == ',') return 1;
  if (BlankAt(text, i) == 0) return 0;
  const std::size_t word = SkipBlanks(text, i);
  next = word;
  if (word == text.size()) return 0;
  const char32_t first = CodePointAt(text, word).value;
  if (first != u':' && first != u'/' && first != u'и' && first != u'И') return 0;
  for (const TextView separator : {TextView(u":::"), TextView(u"/"), TextView(u"или")}) {
    const std::size_t size = LoweredWordAt(text, word, separator);
    if (size == 0 || word + size == text.size()) continue;
    const std::size_t after = word + size;
    if (BlankAt(text, after) > 0) return SkipBlanks(text, after) - i;
  }
  return 0;
}

// A comma inside a number in scientific form, "7,91612E+10", from the value
// that starts at `start`: no separator.
template <typename Unit>
bool InScientificNumber(View<Unit> text, std::size_t start, std::size_t comma) {
  std::size_t end = comma + 1;
  while (end < text.size() && BlankAt(text, end) == 0 && text[end] != ',') ++end;
  return comma > start && IsDigit(text[comma - 1]) && IsScientificNumber(text.substr(start, end - start));
}

// Where a quoted value that opens at `open` closes: its closing quote (the
// first one not doubled), or npos.
template <typename Unit>
std::size_t ClosingQuote(View<Unit> text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      continue;
    }
    return i;
  }
  return View<Unit>::npos;
}

}  // namespace

template <typename Unit>
auto BasicCellValues<Unit>::Split(std::span<const View> cells, std::span<const std::size_t> sources, ColumnKind kind)
    -> const std::vector<View>& {
  joined_.clear();
  ends_.clear();
  const bool emails = kind == ColumnKind::Email;
  const auto separator = [](Unit c) { return c == ';' || c == '\n' || c == '\r'; };
  for (const std::size_t k : sources) {
    if (k >= cells.size()) continue;
    const View cell = TrimBlanks(cells[k]);
    const std::size_t at = joined_.size();
    joined_.resize(at + cell.size());
    Unit* const to = joined_.data() + at;
    if (emails) {
      for (std::size_t i = 0; i < cell.size();) {
        if (separator(cell[i])) {
          to[i++] = ',';
        } else {
          i += LowerEmailAt(cell, i, to + i);
        }
      }
    } else {
      std::transform(cell.begin(), cell.end(), to, [&](Unit c) { return separator(c) ? Unit(',') : c; });
    }
    ends_.push_back(joined_.size());
  }
  values_.clear();
  unquoted_.clear();
  unquoted_.reserve(joined_.size());
  std::size_t start = 0;
  for (const std::size_t end : ends_) {
    const View cell = View(joined_).substr(start, end - start);
    if (emails) {
      SplitEmails(cell);
    } else {
      SplitPhones(cell);
    }
    start = end;
  }
  return values_;
}

template <typename Unit>
auto BasicCellValues<Unit>::Unquoted(View content) -> View {
  if (content.find(Unit('"')) == View::npos) return content;
  const std::size_t first = unquoted_.size();
  for (std::size_t i = 0; i < content.size(); ++i) {
    unquoted_ += content[i];
    if (content[i] == '"') ++i;  // the first of a pair
  }
  return View(unquoted_).substr(first);
}

// A separator at the end leaves an empty value after it, as a delimiter at
// the end of a line leaves an empty cell.
template <typename Unit>
void BasicCellValues<Unit>::SplitPhones(View cell) {
  if (cell.empty()) return;
  for (std::size_t pos = 0;;) {
    if (cell[pos] == '"') {
      const std::size_t close = ClosingQuote(cell, pos);
      std::size_t next = 0;
      const std::size_t separator = close == View::npos || close + 1 == cell.size() ? 0 : PhoneSeparatorAt(cell, close + 1, next);
      if (close != View::npos && (close + 1 == cell.size() || separator > 0)) {
        values_.push_back(Unquoted(cell.substr(pos + 1, close - pos - 1)));
        pos = close + 1 + separator;
        if (close + 1 == cell.size()) return;
        if (pos == cell.size()) break;
        continue;
      }
    }
    std::size_t end = pos, separator = 0;
    while (end < cell.size()) {
      const auto c = UnitValue(cell[end]);
      if (c > u' ' && c < kFirstUndecided && c != u',') {  // most units: no separator starts here
        ++end;
        continue;
      }
      std::size_t next = 0;
      separator = PhoneSeparatorAt(cell, end, next);
      if (separator > 0 && !(c == u',' && InScientificNumber(cell, pos, end))) break;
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
template <typename Unit>
void BasicCellValues<Unit>::SplitEmails(View cell) {
  pending_.clear();
  const auto flush = [this] {
    values_.insert(values_.end(), pending_.begin(), pending_.end());
    pending_.clear();
  };
  std::size_t nextClose = 0;  // the next ">", found once for all the "<" before it
  bool closeSought = false;
  for (std::size_t pos = 0; pos < cell.size();) {
    if (cell[pos] == ',') {
      flush();
      ++pos;
      continue;
    }
    if (const std::size_t blank = BlankAt(cell, pos)) {
      pos += blank;
      continue;
    }
    // A word: a quoted one, or one up to the next blank or "," outside
    // angle brackets; an address in brackets ends it.
    if (cell[pos] == '"') {
      const std::size_t close = ClosingQuote(cell, pos);
      if (close != View::npos && (close + 1 == cell.size() || BlankAt(cell, close + 1) > 0 || cell[close + 1] == ',' ||
                                  cell[close + 1] == '<')) {
        pending_.push_back(Unquoted(cell.substr(pos + 1, close - pos - 1)));
        pos = close + 1;
        continue;
      }
    }
    // A unit past ASCII that starts no blank is a letter's, or a later unit
    // of one: no UTF-8 blank starts inside another character.
    const auto inWord = [&cell](std::size_t i) {
      const auto c = UnitValue(cell[i]);
      return (c > u' ' && c < kFirstUndecided) ? c != u',' && c != u'<' : BlankAt(cell, i) == 0;
    };
    std::size_t end = pos;
    while (end < cell.size() && inWord(end)) ++end;
    if (end < cell.size() && cell[end] == '<') {
      if (!closeSought || (nextClose != View::npos && nextClose < end)) {
        nextClose = cell.find(Unit('>'), end);
        closeSought = true;
      }
      const std::size_t close = nextClose;
      if (close != View::npos) {
        // The name before the address goes, and the start of this word with it.
        pending_.clear();
        values_.push_back(cell.substr(end + 1, close - end - 1));
        pos = close + 1;
        continue;
      }
      while (end < cell.size() && BlankAt(cell, end) == 0 && cell[end] != ',') ++end;  // a "<" alone: content
    }
    const View word = cell.substr(pos, end - pos);
    if (word.size() == 3 && word[0] == ':' && word[1] == ':' && word[2] == ':') {
      flush();
    } else {
      pending_.push_back(word);
    }
    pos = end;
  }
  flush();
}

template class BasicCellValues<char16_t>;
template class BasicCellValues<char>;

}  // namespace ap
