// Collects the cells of one sheet row as a reader finds them, in one buffer,
// and hands them over as a CellRow.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <vector>

#include "sheet.h"
#include "text.h"

namespace ap {

// Thrown when a cell grows past kMaxCellUnits; the reader names the place.
class CellTooLong : public std::length_error {
 public:
  CellTooLong() : std::length_error("a cell longer than the bound") {}
};

// Thrown when a row's cells together grow past kMaxRowUnits, before the text
// that would take them past it is copied (a repeated cell, a shared string
// in many cells); the reader names the place.
class RowTooLong : public std::length_error {
 public:
  RowTooLong() : std::length_error("a row longer than the bound") {}
};

class RowBuilder {
 public:
  // Forgets the row's cells.
  void Clear() {
    text_.clear();
    ends_.clear();
    open_ = false;
  }
  // How many cells the row has, the open one included.
  std::size_t columns() const { return ends_.size() + (open_ ? 1 : 0); }
  // Starts the cell of 0-based `column`, at or after columns(); the cells
  // before it are empty.
  void StartCell(std::size_t column) {
    Close();
    ends_.resize(column, text_.size());
    open_ = true;
  }
  // Also where text the reader wrote into text() is held to the row's bound.
  void EndCell() {
    if (text_.size() > kMaxRowUnits) throw RowTooLong();
    Close();
  }
  // Text of the open cell.
  void Append(TextView text) {
    Reserve(text.size());
    text_ += text;
  }
  void Append(char16_t unit) {
    Reserve(1);
    text_ += unit;
  }
  void AppendRepeated(std::size_t count, char16_t unit) {
    Reserve(count);
    text_.append(count, unit);
  }
  // The open cell's text so far, for the reader to rewrite in place.
  Text& text() { return text_; }
  std::size_t cellStart() const { return ends_.empty() ? 0 : ends_.back(); }
  std::size_t cellSize() const { return text_.size() - cellStart(); }
  // Drops the open cell's text from `size` units on.
  void Truncate(std::size_t size) { text_.resize(cellStart() + size); }
  // Drops the open cell: the row ends before it, or a later cell comes after a gap.
  void Discard() {
    Truncate(0);
    open_ = false;
  }

  // True when some cell holds text.
  bool HasText() const { return !text_.empty(); }

  // The cells up to the last one that holds text, as views of this builder.
  void Emit(CellRow& row) {
    Close();
    std::size_t count = ends_.size();
    while (count > 0 && ends_[count - 1] == (count > 1 ? ends_[count - 2] : 0)) --count;
    row.cells.clear();
    row.cells.reserve(count);
    std::size_t begin = 0;
    for (std::size_t k = 0; k < count; ++k) {
      row.cells.emplace_back(text_.data() + begin, ends_[k] - begin);
      begin = ends_[k];
    }
  }

 private:
  void Reserve(std::size_t more) {
    if (cellSize() + more > kMaxCellUnits) throw CellTooLong();
    if (text_.size() + more > kMaxRowUnits) throw RowTooLong();
  }
  // Ends the open cell without the row's check, which EndCell makes: every
  // cell a reader starts it ends, so text_ passes the bound by at most one
  // cell before a check, and the throw comes only from the reader's calls.
  void Close() {
    if (open_) ends_.push_back(text_.size());
    open_ = false;
  }

  Text text_;
  std::vector<std::size_t> ends_;  // where each closed cell's text ends in text_
  bool open_ = false;
};

}  // namespace ap
