// How a phone or e-mail cell holds its values. Phones are separated by ",",
// ";", the line breaks of a multi-line cell, and " ::: ", " / " and " или "
// (Google Contacts and people write them so); a number Excel shows in
// scientific form ("7,91612E+10") is one value. Addresses are separated by
// ",", ";", " ::: ", line breaks and blanks (an address holds none), and an
// address in angle brackets with the name before it ("Иван Петров
// <i@x.ru>", "\"Петров, Иван\" <p@x.ru>") is that address. A value that
// begins with a quote whose closing quote ends it is read without its
// quotes. Each cell of a kind is split on its own.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "header_names.h"
#include "text.h"

namespace ap {

class CellValues {
 public:
  // The values of the cells `sources` of a row, in that order (a source the
  // row does not reach adds nothing), each cell trimmed first; addresses
  // lower-cased.
  // Valid until the next call.
  const std::vector<TextView>& Split(std::span<const TextView> cells, std::span<const std::size_t> sources,
                                     ColumnKind kind);

 private:
  void SplitPhones(TextView cell);
  void SplitEmails(TextView cell);
  TextView Unquoted(TextView content);

  Text joined_;      // the trimmed cells, addresses lower-cased, ";" and line breaks made ","
  std::vector<std::size_t> ends_;  // where each cell ends in joined_
  Text unquoted_;    // quoted values without their quotes; reserved, so that it never moves
  std::vector<TextView> values_;
  std::vector<TextView> pending_;  // words before an address in brackets: its name, or addresses
};

}  // namespace ap
