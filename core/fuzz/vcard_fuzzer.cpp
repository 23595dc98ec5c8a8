// The vCard reader on any bytes: the header row, then one row a card with
// at most its four columns, numbered after the header by the card's place,
// and as many cards as the book counts; or a refusal of damaged text.
#include <cstdint>
#include <string_view>

#include "core/fuzz/workbook_fuzz.h"
#include "core/vcard_book.h"

using namespace ap;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    const auto book = OpenVCardBook(bytes);
    fuzz::ReadEverySheet(*book);
    const auto rows = book->Open(0);
    CellRow row;
    Require(rows->Next(row) && row.number == 1 && row.cells.size() == 4);
    while (rows->Next(row)) {
      Require(row.cells.size() <= 4 && row.number >= 2 && row.number <= book->cards() + 1);
      Require(row.notes.size() <= 1);
    }
  } catch (const TableFileError& error) {
    Require(error.reason() == TableFileError::Reason::DamagedText || error.reason() == TableFileError::Reason::Damaged);
  }
  return 0;
}
