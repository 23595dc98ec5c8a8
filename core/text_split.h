// How input text is cut into lines, and lines into fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text.h"

namespace ap {

// Walks the lines of a text without copying them. CR LF, a lone CR and a lone
// LF each end a line; a break at the very end yields no empty last line.
class LineReader {
 public:
  explicit LineReader(TextView text) : text_(BeforeFirstNul(text)) {}
  bool Next(TextView& line);

 private:
  TextView text_;
  std::size_t pos_ = 0;
};

// Cuts text into fields at a delimiter, by the rule of quoted fields of
// table_rows.h: a field that begins with a double quote is a quoted field
// (enclosing quotes dropped, doubled quotes made one) only when its closing
// quote is followed by the delimiter, a line break or the end; otherwise it
// is an ordinary field up to the next delimiter, its quotes kept as content,
// so a stray quote never moves the cells after it. Text of UTF-16 units and
// bytes of UTF-8 are cut alike.
// The views point into the text or into this splitter's own buffer, and stay
// valid until the next call of Split, SplitRecord or Begin.
template <typename Unit>
class BasicFieldSplitter {
 public:
  using View = std::basic_string_view<Unit>;

  // The fields of a line or of a list of values; a NUL ends the text.
  const std::vector<View>& Split(View text, Unit delimiter) {
    Begin(text.size());
    return Add(text, delimiter);
  }
  // The cells of a record as RowReader cuts it (table_rows.h), whose quoted
  // fields may hold line breaks, each of them (CR LF, CR or LF) made one LF.
  // `following` starts with the record and goes on with the text after it,
  // against which an opening quote that does not close is told left open.
  const std::vector<View>& SplitRecord(View record, View following, Unit delimiter);
  // Whether a field of the last record holds a line break.
  bool lineBreaks() const { return lineBreaks_; }
  // The fields of the last record whose opening quote was left open past a
  // line break (QuotedField::leftOpen), read as ordinary text.
  const std::vector<std::size_t>& openQuotes() const { return openQuotes_; }

  // The fields of several texts, one after the other: Begin with at least
  // their length in all, then Add each text, which must stay where it is
  // until the next Begin. Returns the fields of all texts added so far.
  void Begin(std::size_t units);
  const std::vector<View>& Add(View text, Unit delimiter);
  const std::vector<View>& fields() const { return fields_; }

 private:
  void AddFields(View following, std::size_t size, Unit delimiter);
  View Unquoted(View content, bool pairs, bool breaks);

  std::vector<View> fields_;
  std::vector<std::size_t> openQuotes_;
  bool lineBreaks_ = false;
  std::vector<Unit> unquoted_;  // reserved by Begin: never reallocates while its fields are in use
};

using FieldSplitter = BasicFieldSplitter<char16_t>;

// Every line break of `text` from `from` on, CR LF or a lone CR, made one
// LF, in place: how a cell of a workbook or a vCard value holds its breaks.
void LineBreaksAsLf(Text& text, std::size_t from = 0);

// Line ends in a text of UTF-16 units or of bytes in an encoding where CR, LF
// and NUL are single bytes (UTF-8, cp1251): the same lines either way.

// Where the line at `pos` ends: its CR or LF, or the end of the text.
template <typename Unit>
std::size_t FindLineBreak(std::basic_string_view<Unit> text, std::size_t pos) {
  return scan::FindEither<Unit>(text, pos, '\r', '\n');
}

// From a line's end, past its break: CR LF, CR or LF.
template <typename Unit>
std::size_t SkipLineBreak(std::basic_string_view<Unit> text, std::size_t end) {
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') ++end;
  return end;
}

// The position just past the line break that ends the line at `pos` (the end
// of the text when that line has none), as LineReader cuts lines.
template <typename Unit>
std::size_t EndOfLine(std::basic_string_view<Unit> text, std::size_t pos) {
  return SkipLineBreak(text, FindLineBreak(text, pos));
}

// The line of the unit at `at`, counted from 1 (`at` may be the text's size).
template <typename Unit>
std::uint64_t LineOfUnit(std::basic_string_view<Unit> text, std::size_t at) {
  std::uint64_t line = 1;
  for (std::size_t i = FindLineBreak(text, 0); i < at; i = FindLineBreak(text, SkipLineBreak(text, i))) ++line;
  return line;
}

// How many lines a LineReader finds in the text (what follows a NUL does not count).
template <typename Unit>
std::size_t CountLines(std::basic_string_view<Unit> text) {
  // One pass counts the breaks (CR LF as one) and notices a NUL, which is rare;
  // only then is the text cut and counted again.
  using L = scan::Lanes<Unit>;
  const std::size_t size = text.size();
  if (size == 0) return 0;
  std::size_t breaks = 0, i = 0;
  bool nul = false;
  if constexpr (scan::kWordwise) {
    const std::uint64_t cr = L::Broadcast('\r'), lf = L::Broadcast('\n');
    for (; i + L::kPerWord < size; i += L::kPerWord) {
      const std::uint64_t word = L::Load(text.data() + i);
      const std::uint64_t lfAfter = L::Equal(L::Load(text.data() + i + 1), lf);
      breaks += L::Count(L::Equal(word, lf) | (L::Equal(word, cr) & ~lfAfter));
      nul |= L::Equal(word, 0) != 0;
    }
  }
  for (; i + 1 < size; ++i) {
    const Unit c = text[i];
    breaks += static_cast<std::size_t>((c == '\n') | ((c == '\r') & (text[i + 1] != '\n')));
    nul |= c == 0;
  }
  if (nul || text[size - 1] == 0) return CountLines(text.substr(0, scan::Find<Unit>(text, 0, 0)));
  // Every break but a final one starts another line; the last character, a
  // break or not, ends the last line.
  return breaks + 1;
}

inline std::size_t EndOfLine(TextView text, std::size_t pos) { return EndOfLine<char16_t>(text, pos); }
inline std::size_t CountLines(TextView text) { return CountLines<char16_t>(text); }

StringList SplitLines(TextView text);
StringList SplitFields(TextView text, char16_t delimiter);

// How lines are ended when they are joined into one text, as Windows ends them.
inline constexpr TextView kLineEnd = u"\r\n";

}  // namespace ap
