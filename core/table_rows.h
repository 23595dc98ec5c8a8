// How the text of a table is cut into rows. Tab-separated text, as the
// clipboard carries it, has one row a line. A `;` or `,` file has one row a
// record: a field that opens with a double quote is a quoted field when its
// closing quote (the first one not doubled) comes within kMaxBreaksInQuotes
// line breaks and is followed by the delimiter, a line break or the end, and
// then the line breaks inside it belong to the record.
// The searches read UTF-16 units and the bytes of UTF-8 or cp1251 alike, in
// which quotes, delimiters, CR and LF are single bytes that stand for nothing
// else, so a byte input is cut into the same rows as its text.
#pragma once

#include <cstddef>
#include <string_view>

#include "scan.h"
#include "text.h"
#include "text_split.h"

namespace ap {

// More line breaks than this, and an opening quote is taken for a stray one:
// it must not swallow the rest of the table.
inline constexpr std::size_t kMaxBreaksInQuotes = 100;

// What follows an opening quote in a `;` or `,` file.
struct QuotedField {
  static constexpr std::size_t kNone = std::string_view::npos;
  std::size_t close = kNone;  // the closing quote; kNone when the field is no quoted field
  bool pairs = false;         // doubled quotes inside
  bool breaks = false;        // line breaks inside
};

template <typename Unit>
QuotedField ScanQuotedField(std::basic_string_view<Unit> text, std::size_t opener, Unit delimiter) {
  constexpr Unit kQ = '"', kR = '\r', kN = '\n';
  QuotedField field;
  std::size_t breaks = 0;
  for (std::size_t pos = opener + 1;;) {
    const std::size_t at = scan::FindAnyOf<Unit>(text, pos, kQ, kR, kN);
    if (at == text.size()) return {};  // never closed
    if (text[at] != kQ) {
      if (++breaks > kMaxBreaksInQuotes) return {};
      field.breaks = true;
      pos = SkipLineBreak(text, at);
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == kQ) {
      field.pairs = true;
      pos = at + 2;
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] != delimiter && text[at + 1] != kR && text[at + 1] != kN) return {};
    field.close = at;
    return field;
  }
}

// Where the record that starts at `pos` ends: at the line break outside
// quoted fields that ends it, or at the end of the text.
template <typename Unit>
std::size_t FindRecordEnd(std::basic_string_view<Unit> text, std::size_t pos, Unit delimiter) {
  constexpr Unit kQ = '"';
  const std::size_t start = pos;
  for (;;) {
    const std::size_t at = scan::FindAnyOf<Unit>(text, pos, kQ, '\r', '\n');
    if (at == text.size() || text[at] != kQ) return at;
    // Outside quoted fields every delimiter separates fields, so a quote
    // opens a field just when a delimiter or the record's start comes before it.
    if (at == start || text[at - 1] == delimiter) {
      const QuotedField field = ScanQuotedField(text, at, delimiter);
      if (field.close != QuotedField::kNone) {
        pos = field.close + 1;
        continue;
      }
    }
    pos = at + 1;  // a quote inside an ordinary field
  }
}

// Where the row that starts at `pos` ends, before its line break: a line
// for a tab, a record for another delimiter.
template <typename Unit>
std::size_t FindRowEnd(std::basic_string_view<Unit> text, std::size_t pos, Unit delimiter) {
  return delimiter == Unit('\t') ? FindLineBreak(text, pos) : FindRecordEnd(text, pos, delimiter);
}

// Past the line break that ends the row at `pos`.
template <typename Unit>
std::size_t EndOfRow(std::basic_string_view<Unit> text, std::size_t pos, Unit delimiter) {
  return SkipLineBreak(text, FindRowEnd(text, pos, delimiter));
}

// Walks the rows of a table's text without copying them, as LineReader
// walks lines; a NUL ends the text.
class RowReader {
 public:
  RowReader(TextView text, char16_t delimiter) : text_(BeforeFirstNul(text)), delimiter_(delimiter) {}
  bool Next(TextView& row) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = FindRowEnd(text_, pos_, delimiter_);
    row = text_.substr(pos_, end - pos_);
    pos_ = SkipLineBreak(text_, end);
    return true;
  }

 private:
  TextView text_;
  char16_t delimiter_;
  std::size_t pos_ = 0;
};

}  // namespace ap
