// How a phone or e-mail cell holds its values. Phones are separated by ",",
// ";", the line breaks of a multi-line cell, and " ::: ", " / " and " или "
// (Google Contacts and people write them so); a number Excel shows in
// scientific form ("7,91612E+10") is one value. Addresses are separated by
// ",", ";", " ::: ", line breaks and blanks (an address holds none), and an
// address in angle brackets with the name before it ("Иван Петров
// <i@x.ru>", "\"Петров, Иван\" <p@x.ru>") is that address. A value that
// begins with a quote whose closing quote ends it is read without its
// quotes. Each cell of a kind is split on its own. The rules read UTF-16
// units and UTF-8 bytes alike (code_points.h).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "header_names.h"
#include "text.h"

namespace ap {

template <typename Unit>
class BasicCellValues {
 public:
  using View = std::basic_string_view<Unit>;

  // The values of the cells `sources` of a row, in that order (a source the
  // row does not reach adds nothing), each cell trimmed first; addresses
  // lower-cased.
  // Valid until the next call.
  const std::vector<View>& Split(std::span<const View> cells, std::span<const std::size_t> sources, ColumnKind kind);

 private:
  void SplitPhones(View cell);
  void SplitEmails(View cell);
  View Unquoted(View content);

  std::basic_string<Unit> joined_;      // the trimmed cells, addresses lower-cased, ";" and line breaks made ","
  std::vector<std::size_t> ends_;  // where each cell ends in joined_
  std::basic_string<Unit> unquoted_;  // quoted values without their quotes; reserved, so that it never moves
  std::vector<View> values_;
  std::vector<View> pending_;  // words before an address in brackets: its name, or addresses
};

using CellValues = BasicCellValues<char16_t>;

}  // namespace ap
