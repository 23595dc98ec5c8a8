// The .ods reader on any content.xml packed as a spreadsheet, and on the
// input itself as a file: every row of every table reads without a fault,
// or the file is refused as damaged.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_kind.h"
#include "core/fuzz/workbook_fuzz.h"
#include "core/ods_workbook.h"
#include "core/tests/support/workbook_files.h"

using namespace ap;
using fuzz::Require;

namespace {

void Read(std::string_view bytes, bool detect) {
  try {
    if (detect && DetectFileKind(bytes) != FileKind::Ods) return;
    fuzz::ReadEverySheet(*OpenOdsWorkbook(bytes));
  } catch (const TableFileError& error) {
    Require(error.reason() != TableFileError::Reason::DamagedText);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string package = testing::MakeZip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}, {"content.xml", std::string(bytes)}});
  Read(package, false);
  Read(bytes, true);
  return 0;
}
