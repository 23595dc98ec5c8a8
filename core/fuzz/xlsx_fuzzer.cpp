// The .xlsx reader on any parts: a sheet, the shared strings, the styles and
// the workbook cut out of one input and packed as a workbook, and the input
// itself as a file. Every row reads without a fault or the file is refused
// as damaged.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_kind.h"
#include "core/fuzz/workbook_fuzz.h"
#include "core/tests/support/workbook_files.h"
#include "core/xlsx_workbook.h"

using namespace ap;
using fuzz::Require;

namespace {

void Read(std::string_view bytes, bool detect) {
  try {
    if (detect && DetectFileKind(bytes) != FileKind::Xlsx) return;
    fuzz::ReadEverySheet(*OpenXlsxWorkbook(bytes));
  } catch (const TableFileError& error) {
    Require(error.reason() != TableFileError::Reason::DamagedText);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> parts = fuzz::Parts(bytes, 4);
  const std::string ns = "http://schemas.openxmlformats.org/";
  const std::string workbook = parts[3].empty()
                                   ? testing::SpreadsheetMlPart("workbook", "<sheets><sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets>")
                                   : parts[3];
  const std::string package = testing::MakeZip({
      {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + ns +
                          "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/workbook.xml", workbook},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"" + ns + "officeDocument/2006/relationships/worksheet\" Target=\"sheet.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"" + ns + "officeDocument/2006/relationships/sharedStrings\" Target=\"strings.xml\"/>"
       "<Relationship Id=\"rId3\" Type=\"" + ns + "officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>"},
      {"xl/sheet.xml", parts[0]},
      {"xl/strings.xml", parts[1]},
      {"xl/styles.xml", parts[2]},
  });
  Read(package, false);
  Read(bytes, true);
  return 0;
}
