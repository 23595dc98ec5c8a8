// How input text is cut into lines, and lines into fields.
#pragma once

#include <cstddef>
#include <vector>

#include "text.h"

namespace ap {

// Walks the lines of a text without copying them. CR LF, a lone CR and a lone
// LF each end a line; a break at the very end yields no empty last line.
class LineReader {
 public:
  explicit LineReader(TextView text) : text_(BeforeFirstNul(text)) {}
  bool Next(TextView& line);
  TextView Rest() const { return text_.substr(pos_); }  // the lines not read yet

 private:
  TextView text_;
  std::size_t pos_ = 0;
};

// Cuts text into fields at a delimiter, honouring double-quoted fields.
// The views point into the text or into this splitter's own buffer, and stay
// valid until the next call of Split.
class FieldSplitter {
 public:
  const std::vector<TextView>& Split(TextView text, char16_t delimiter);

 private:
  TextView ReadQuotedField(TextView text, std::size_t& pos);

  std::vector<TextView> fields_;
  std::vector<char16_t> unquoted_;  // reserved up front: never reallocates mid-split
};

// The position just past the line break that ends the line at `pos` (the end
// of the text when that line has none), as LineReader cuts lines.
std::size_t EndOfLine(TextView text, std::size_t pos);

// How many lines a LineReader finds in the text.
std::size_t CountLines(TextView text);

StringList SplitLines(TextView text);
StringList SplitFields(TextView text, char16_t delimiter);

// Joins the lines of the input area into one text, each line followed by CR LF.
// An empty last line (content ending in a line break) is left out.
Text ReadInputAreaText(const StringList& lines);

}  // namespace ap
