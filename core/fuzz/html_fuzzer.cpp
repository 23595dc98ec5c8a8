// The HTML table reader on any bytes, with and without the user's encoding:
// every row of every table reads without a fault, or the file is refused as
// damaged text or a damaged table. Telling what a file is never faults.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/file_kind.h"
#include "core/fuzz/workbook_fuzz.h"
#include "core/html_workbook.h"

using namespace ap;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    DetectFileKind(bytes);
  } catch (const TableFileError&) {
  }
  for (const std::optional<Encoding> encoding : {std::optional<Encoding>(), std::optional<Encoding>(Encoding::Utf16Le)}) {
    try {
      fuzz::ReadEverySheet(*OpenHtmlWorkbook(bytes, encoding));
    } catch (const TableFileError& error) {
      Require(error.reason() == TableFileError::Reason::DamagedText || error.reason() == TableFileError::Reason::Damaged);
    }
  }
  return 0;
}
