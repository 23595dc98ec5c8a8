#include "text_split.h"

#include <algorithm>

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
  if (!hasPairs) {
    field = content;
    return true;
  }

  // Every quote inside the content is the first of a pair: keep one of each.
  const std::size_t first = unquoted_.size();
  for (std::size_t i = 0; i < content.size(); ++i) {
    unquoted_.push_back(content[i]);
    if (content[i] == kQuote) ++i;
  }
  field = TextView(unquoted_.data() + first, unquoted_.size() - first);
  return true;
}

// The scans that find delimiters and quotes also find the NUL that ends the
// text, so the text is read once.
void FieldSplitter::Begin(std::size_t units) {
  fields_.clear();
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

StringList SplitFields(TextView text, char16_t delimiter) {
  FieldSplitter splitter;
  const auto& fields = splitter.Split(text, delimiter);
  return StringList(fields.begin(), fields.end());
}

}  // namespace ap
