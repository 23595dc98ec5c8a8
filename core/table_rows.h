// How the text of a table is cut into rows: one row a record. A field that
// opens with a double quote is a quoted field when its closing quote (the
// first one not doubled) comes within kMaxBreaksInQuotes line breaks and is
// followed by the delimiter, a line break or the end; the line breaks inside
// it then belong to the record. In tab-separated text, as spreadsheets copy
// and save it, a quoted field that spans lines must hold no tab: a quote
// opened in one cell and closed in another line's cell is a stray one.
// Every other field runs to the next delimiter or line end, quotes and all.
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

// What follows an opening quote.
struct QuotedField {
  static constexpr std::size_t kNone = std::string_view::npos;
  std::size_t close = kNone;  // the closing quote; kNone when the field is no quoted field
  bool pairs = false;         // doubled quotes inside
  bool breaks = false;        // line breaks inside
  // No quoted field because no closing quote came at all: the quote was left
  // open past a line break, up to the limit or the end of the text. (A quote
  // whose closing quote is followed by text, or a tab field that would span
  // lines, is an ordinary quote in a cell.)
  bool leftOpen = false;
};

// How a quote's scan ends: where it stopped (the closing quote, or the
// unit that settled that there is none, or the end of the text) and what it
// found on the way.
struct QuoteScan {
  enum class End { Closed, Stray, LeftOpen };
  End end = End::Stray;
  std::size_t stop = 0;
  bool pairs = false, breaks = false;
};

// The one rule of quoted fields, for rows, cells and the cutting of
// stretches: a scan inside a quoted field from `pos`, having met `breaks`
// line breaks (and, in tab text, a tab when `tab`) so far.
template <typename Unit>
QuoteScan ContinueQuote(std::basic_string_view<Unit> text, std::size_t pos, Unit delimiter, std::size_t breaks, bool tab) {
  constexpr Unit kQ = '"', kR = '\r', kN = '\n', kT = '\t';
  const bool tabs = delimiter == kT;
  QuoteScan scan;
  const auto end = [&scan](QuoteScan::End how, std::size_t at) {
    scan.end = how;
    scan.stop = at;
    return scan;
  };
  for (;;) {
    const std::size_t at = tabs ? scan::FindAnyOf<Unit>(text, pos, kQ, kR, kN, kT) : scan::FindAnyOf<Unit>(text, pos, kQ, kR, kN);
    if (at == text.size()) return end(breaks > 0 ? QuoteScan::End::LeftOpen : QuoteScan::End::Stray, at);
    const Unit c = text[at];
    if (c == kT) {
      if (breaks > 0) return end(QuoteScan::End::Stray, at);
      tab = true;
      pos = at + 1;
      continue;
    }
    if (c != kQ) {
      if (tab) return end(QuoteScan::End::Stray, at);
      if (++breaks > kMaxBreaksInQuotes) return end(QuoteScan::End::LeftOpen, at);
      scan.breaks = true;
      pos = SkipLineBreak(text, at);
      continue;
    }
    if (at + 1 < text.size() && text[at + 1] == kQ) {
      scan.pairs = true;
      pos = at + 2;
      continue;
    }
    const bool closes = at + 1 == text.size() || text[at + 1] == delimiter || text[at + 1] == kR || text[at + 1] == kN;
    return end(closes ? QuoteScan::End::Closed : QuoteScan::End::Stray, at);
  }
}

// What follows an opening quote.
template <typename Unit>
QuotedField ScanQuotedField(std::basic_string_view<Unit> text, std::size_t opener, Unit delimiter) {
  const QuoteScan scan = ContinueQuote(text, opener + 1, delimiter, 0, false);
  if (scan.end != QuoteScan::End::Closed) return {.leftOpen = scan.end == QuoteScan::End::LeftOpen};
  return {.close = scan.stop, .pairs = scan.pairs, .breaks = scan.breaks};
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

// Past the line break that ends the record at `pos`.
template <typename Unit>
std::size_t EndOfRecord(std::basic_string_view<Unit> text, std::size_t pos, Unit delimiter) {
  return SkipLineBreak(text, FindRecordEnd(text, pos, delimiter));
}

// How much of what follows `end`, a record's end, the scans of the records
// before it may read: a quote still open at `end` has met a line break, and
// the scan that has met only that one reads the furthest. A part of a table
// that ends at a record's end, together with this much of the text after it
// (up to a line end, where a byte input may be cut), reads as the same
// records, cells and open quotes as the whole table.
template <typename Unit>
std::size_t ScanHorizon(std::basic_string_view<Unit> text, std::size_t end, Unit delimiter) {
  const std::size_t stop = ContinueQuote(text, end, delimiter, 1, false).stop;
  return stop == text.size() ? stop : EndOfLine(text, stop);
}

// Walks the records of a table's text without copying them; a NUL ends the
// text. A part of a table is read as the whole table would read it when the
// text goes on past the part's last record as far as ScanHorizon reaches.
template <typename Unit>
class BasicRowReader {
 public:
  using View = std::basic_string_view<Unit>;
  BasicRowReader(View text, Unit delimiter) : text_(BeforeFirstNul(text)), delimiter_(delimiter) {}
  bool Next(View& row) {
    if (pos_ >= text_.size()) return false;
    start_ = pos_;
    const std::size_t stop = FindRecordEnd(text_, pos_, delimiter_);
    row = text_.substr(pos_, stop - pos_);
    pos_ = SkipLineBreak(text_, stop);
    return true;
  }
  // The text from the start of the last record to the end: what its quotes are read against.
  View FromRow() const { return text_.substr(start_); }
  // Where the next record starts.
  std::size_t position() const { return pos_; }

 private:
  View text_;
  Unit delimiter_;
  std::size_t pos_ = 0, start_ = 0;
};

using RowReader = BasicRowReader<char16_t>;

}  // namespace ap
