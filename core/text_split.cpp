#include "text_split.h"

#include <algorithm>

#include "table_rows.h"

namespace ap {

bool LineReader::Next(TextView& line) {
  if (pos_ >= text_.size()) return false;
  const std::size_t end = FindLineBreak(text_, pos_);
  line = text_.substr(pos_, end - pos_);
  pos_ = SkipLineBreak(text_, end);
  return true;
}

StringList SplitLines(TextView text) {
  StringList lines;
  LineReader reader(text);
  for (TextView line; reader.Next(line);) lines.emplace_back(line);
  return lines;
}

void LineBreaksAsLf(Text& text, std::size_t from) {
  std::size_t out = scan::Find(TextView(text), from, kCr);
  for (std::size_t i = out; i < text.size(); ++i) {
    if (text[i] == kCr) {
      text[out++] = kLf;
      if (i + 1 < text.size() && text[i + 1] == kLf) ++i;
    } else {
      text[out++] = text[i];
    }
  }
  text.resize(out);
}

// The content of a quoted field as its cell: every quote inside it is the
// first of a pair, of which one is kept; every line break becomes one LF.
template <typename Unit>
auto BasicFieldSplitter<Unit>::Unquoted(View content, bool pairs, bool breaks) -> View {
  if (!pairs && !breaks) return content;
  lineBreaks_ = lineBreaks_ || breaks;
  const std::size_t first = unquoted_.size();
  for (std::size_t i = 0; i < content.size();) {
    const Unit c = content[i];
    if (breaks && (c == '\r' || c == '\n')) {
      unquoted_.push_back('\n');
      i = SkipLineBreak(content, i);
      continue;
    }
    unquoted_.push_back(c);
    i += c == '"' ? 2 : 1;  // the first of a pair
  }
  return View(unquoted_.data() + first, unquoted_.size() - first);
}

template <typename Unit>
void BasicFieldSplitter<Unit>::Begin(std::size_t units) {
  fields_.clear();
  openQuotes_.clear();
  lineBreaks_ = false;
  unquoted_.clear();
  unquoted_.reserve(units);
}

template <typename Unit>
auto BasicFieldSplitter<Unit>::Add(View text, Unit delimiter) -> const std::vector<View>& {
  text = BeforeFirstNul(text);
  AddFields(text, text.size(), delimiter);
  return fields_;
}

template <typename Unit>
auto BasicFieldSplitter<Unit>::SplitRecord(View record, View following, Unit delimiter) -> const std::vector<View>& {
  Begin(record.size());
  AddFields(following, record.size(), delimiter);
  return fields_;
}

// The fields of the first `size` units of `following`, whose quotes are read
// against all of it. Those units hold no NUL, and no line break outside
// quoted fields.
template <typename Unit>
void BasicFieldSplitter<Unit>::AddFields(View following, std::size_t size, Unit delimiter) {
  const View text = following.substr(0, size);
  std::size_t pos = 0;
  while (pos < size) {
    View field;
    const QuotedField quoted = text[pos] == '"' ? ScanQuotedField(following, pos, delimiter) : QuotedField{};
    if (quoted.close < size) {
      field = Unquoted(text.substr(pos + 1, quoted.close - pos - 1), quoted.pairs, quoted.breaks);
      pos = quoted.close + 1;
    } else {
      if (quoted.leftOpen) openQuotes_.push_back(fields_.size());
      const std::size_t end = scan::Find(text, pos, delimiter);
      field = text.substr(pos, end - pos);
      pos = end;
    }
    fields_.push_back(field);
    // A delimiter at the end leaves one empty field after it. (Only a line
    // break in a text that is no record can stand here instead.)
    if (pos < size && text[pos] == delimiter && ++pos == size) fields_.emplace_back();
  }
}

template class BasicFieldSplitter<char16_t>;
template class BasicFieldSplitter<char>;

StringList SplitFields(TextView text, char16_t delimiter) {
  FieldSplitter splitter;
  const auto& fields = splitter.Split(text, delimiter);
  return StringList(fields.begin(), fields.end());
}

}  // namespace ap
