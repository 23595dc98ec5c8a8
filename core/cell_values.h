// How a phone or e-mail cell holds its values: separated by ",", ";" or the
// line breaks of a multi-line cell, each cell of a kind split on its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "text.h"
#include "text_split.h"

namespace ap {

class CellValues {
 public:
  // The values of the cells `sources` of a row (a source the row does not
  // reach adds nothing), each cell trimmed and every unit `convert`ed before
  // it is split. Valid until the next call.
  template <typename Convert>
  const std::vector<TextView>& Split(std::span<const TextView> cells, std::span<const std::size_t> sources,
                                     Convert convert);
  const std::vector<TextView>& Split(std::span<const TextView> cells, std::span<const std::size_t> sources) {
    return Split(cells, sources, [](char16_t c) { return c; });
  }

 private:
  const std::vector<TextView>& SplitJoined();

  Text joined_;
  std::vector<std::size_t> ends_;  // where each cell ends in joined_
  FieldSplitter splitter_;
};

template <typename Convert>
const std::vector<TextView>& CellValues::Split(std::span<const TextView> cells, std::span<const std::size_t> sources,
                                               Convert convert) {
  joined_.clear();
  ends_.clear();
  for (const std::size_t k : sources) {
    if (k >= cells.size()) break;
    const TextView cell = Trim(cells[k]);
    const std::size_t at = joined_.size();
    joined_.resize(at + cell.size());
    std::transform(cell.begin(), cell.end(), joined_.begin() + static_cast<std::ptrdiff_t>(at),
                   [&convert](char16_t c) { return c == kSemicolon || c == kLf ? kComma : convert(c); });
    ends_.push_back(joined_.size());
  }
  return SplitJoined();
}

}  // namespace ap
