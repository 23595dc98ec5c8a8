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

namespace {

// The first `c` at or after `from`. A NUL ends the text: when one comes first,
// the text is cut there and its new end returned.
std::size_t FindInText(TextView& text, std::size_t from, char16_t c) {
  const std::size_t at = scan::FindEither(text, from, c, kNul);
  if (at < text.size() && text[at] == kNul) text = text.substr(0, at);
  return at;
}

}  // namespace

// At an opening quote: when the quote that closes it (one not doubled) is
// followed by the delimiter or the end, returns true with the field's content
// and leaves pos after the closing quote. Otherwise the field is no quoted
// field (text follows its closing quote, or none comes) and pos is unchanged.
bool FieldSplitter::ReadQuotedField(TextView& text, std::size_t& pos, char16_t delimiter, TextView& field) {
  const std::size_t start = pos + 1;
  bool hasPairs = false;
  std::size_t end = FindInText(text, start, kQuote);
  for (; end < text.size() && end + 1 < text.size() && text[end + 1] == kQuote; end = FindInText(text, end + 2, kQuote)) {
    hasPairs = true;
  }
  if (end >= text.size()) return false;  // never closed
  const std::size_t after = end + 1;
  if (after < text.size() && text[after] != delimiter && text[after] != kNul) return false;
  pos = after;
  const TextView content = text.substr(start, end - start);
  field = Unquoted(content, hasPairs, false);
  return true;
}

// The content of a quoted field as its cell: every quote inside it is the
// first of a pair, of which one is kept; every line break becomes one LF.
TextView FieldSplitter::Unquoted(TextView content, bool pairs, bool breaks) {
  if (!pairs && !breaks) return content;
  lineBreaks_ = lineBreaks_ || breaks;
  const std::size_t first = unquoted_.size();
  for (std::size_t i = 0; i < content.size(); ++i) {
    const char16_t c = content[i];
    if (c == kQuote) {
      ++i;
    } else if (breaks && c == kCr) {
      if (i + 1 < content.size() && content[i + 1] == kLf) ++i;
      unquoted_.push_back(kLf);
      continue;
    }
    unquoted_.push_back(c);
  }
  return TextView(unquoted_.data() + first, unquoted_.size() - first);
}

// The scans that find delimiters and quotes also find the NUL that ends the
// text, so the text is read once.
void FieldSplitter::Begin(std::size_t units) {
  fields_.clear();
  lineBreaks_ = false;
  unquoted_.clear();
  unquoted_.reserve(units);
}

const std::vector<TextView>& FieldSplitter::Add(TextView text, char16_t delimiter) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] != kNul) {
    TextView field;
    if (text[pos] != kQuote || !ReadQuotedField(text, pos, delimiter, field)) {
      // An ordinary field: up to the next delimiter, quotes and all.
      const std::size_t end = FindInText(text, pos, delimiter);
      field = text.substr(pos, end - pos);
      pos = end;
    }
    fields_.push_back(field);
    // Here pos is at a delimiter or at the end (a NUL, if any, ends the text).
    if (pos < text.size() && text[pos] == delimiter) {
      if (pos + 1 < text.size() && text[pos + 1] == kNul) text = text.substr(0, pos + 1);
      if (pos + 1 == text.size()) fields_.emplace_back();
      ++pos;
    }
  }
  return fields_;
}

// A record holds no NUL (a NUL ends the text it comes from), and no line
// break outside its quoted fields.
const std::vector<TextView>& FieldSplitter::SplitRecord(TextView record, char16_t delimiter) {
  Begin(record.size());
  std::size_t pos = 0;
  while (pos < record.size()) {
    TextView field;
    const QuotedField quoted = record[pos] == kQuote ? ScanQuotedField(record, pos, delimiter) : QuotedField{};
    if (quoted.close != QuotedField::kNone) {
      field = Unquoted(record.substr(pos + 1, quoted.close - pos - 1), quoted.pairs, quoted.breaks);
      pos = quoted.close + 1;
    } else {
      const std::size_t end = scan::Find(record, pos, delimiter);
      field = record.substr(pos, end - pos);
      pos = end;
    }
    fields_.push_back(field);
    if (pos < record.size() && record[pos] == delimiter && ++pos == record.size()) fields_.emplace_back();
  }
  return fields_;
}

StringList SplitFields(TextView text, char16_t delimiter) {
  FieldSplitter splitter;
  const auto& fields = splitter.Split(text, delimiter);
  return StringList(fields.begin(), fields.end());
}

}  // namespace ap
