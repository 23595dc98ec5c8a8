// Workbook files for tests and fuzz targets: ZIP archives written entry by
// entry (with a declared size, a CRC or flags that lie, when a test wants a
// damaged one), packages of the few parts an .xlsx or .ods needs, and the
// rows of a sheet read back as plain lists.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sheet.h"
#include "core/utf8.h"

namespace ap::testing {

// One archive entry. The optional values and the flags go into the headers alone, while the data
// is written as it is, so setting one makes the entry contradict itself.
struct ZipPart {
  std::string name;
  std::string data;
  bool deflate = true;
  // What the headers declare instead of the truth.
  std::optional<std::uint64_t> declaredSize;
  // Without a value the headers carry the CRC-32 of the uncompressed data, as ZIP asks.
  std::optional<std::uint32_t> crc;
  std::uint16_t flags = 0;
};

inline std::string Deflated(std::string_view data) {
  z_stream stream{};
  // Negative window bits ask for raw deflate, without zlib's own header and checksum, which is the
  // form a ZIP entry holds.
  if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
  // deflateBound gives the worst case, so the single call with Z_FINISH has room to end the
  // stream; the string is then cut to the bytes produced.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  // next_in is a pointer to non-const unless zlib is told otherwise; deflate only reads from it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Released before the status is looked at, so the throw below does not leak the stream.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

// Low byte first: 0x0102 in four bytes becomes 02 01 00 00. Bytes above `size` are dropped without
// notice, and `size` may be 8 at most, the width of the value.
inline void PutLe(std::string& out, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// `zip64`: every size and offset in ZIP64's extra fields and end records, as
// streaming writers put them.
inline std::string MakeZip(const std::vector<ZipPart>& parts, bool zip64 = false) {
  // The central directory has to follow the data of the last entry, so it is collected apart while
  // the archive grows.
  std::string archive, directory;
  // In a 32-bit field this value tells a reader to take the real one from the ZIP64 data.
  const std::uint64_t kFull = 0xFFFFFFFF;
  for (const ZipPart& part : parts) {
    const std::string stored = part.deflate ? Deflated(part.data) : part.data;
    const auto crc = part.crc.value_or(crc32(0, reinterpret_cast<const Bytef*>(part.data.data()), static_cast<uInt>(part.data.size())));
    const std::uint64_t size = part.declaredSize.value_or(part.data.size());
    // Builds the local or the central header, which share most of their fields in the same order.
    // It reads the archive's size at the moment of the call, so what the central header gives as
    // the entry's offset depends on when it is called.
    const auto header = [&](std::uint32_t signature, bool central) {
      std::string h;
      PutLe(h, signature, 4);
      if (central) PutLe(h, 20, 2);  // made by
      PutLe(h, 20, 2);               // needed
      PutLe(h, part.flags, 2);
      PutLe(h, part.deflate ? 8 : 0, 2);
      PutLe(h, 0, 4);  // time and date
      PutLe(h, crc, 4);
      PutLe(h, zip64 ? kFull : stored.size(), 4);
      PutLe(h, zip64 ? kFull : size, 4);
      PutLe(h, part.name.size(), 2);
      std::string extra;
      if (zip64) {
        PutLe(extra, 1, 2);
        // The length of the values that follow: two sizes of 8 bytes make 16, and the central
        // header's offset makes 24. The uncompressed size comes first, in this extra field as
        // ZIP64 lays it down, the reverse of the order in the fixed part.
        PutLe(extra, central ? 24 : 16, 2);
        PutLe(extra, size, 8);
        PutLe(extra, stored.size(), 8);
        if (central) PutLe(extra, archive.size(), 8);
      }
      PutLe(h, extra.size(), 2);
      if (central) {
        PutLe(h, 0, 2);  // comment
        PutLe(h, 0, 2);  // disk
        PutLe(h, 0, 2);  // internal attributes
        PutLe(h, 0, 4);  // external attributes
        PutLe(h, zip64 ? kFull : archive.size(), 4);
      }
      return h + part.name + extra;
    };
    // The central header must be made first: the archive still ends where this entry's local
    // header will begin. After the next line the offset would point past the entry.
    directory += header(0x02014b50, true);
    archive += header(0x04034b50, false) + stored;
  }
  // Taken before the directory is appended, because the end records tell where it starts.
  const std::size_t directoryOffset = archive.size();
  archive += directory;
  if (zip64) {
    // Where the ZIP64 end record begins. A reader finds it through the locator written after it,
    // which sits right before the plain end record.
    const std::size_t record = archive.size();
    PutLe(archive, 0x06064b50, 4);
    // Two versions of 2 bytes, two disk numbers of 4 and four values of 8 make 44.
    PutLe(archive, 44, 8);  // the record's size after this field
    PutLe(archive, 45, 2);
    PutLe(archive, 45, 2);
    PutLe(archive, 0, 8);  // disks
    PutLe(archive, parts.size(), 8);
    PutLe(archive, parts.size(), 8);
    PutLe(archive, directory.size(), 8);
    PutLe(archive, directoryOffset, 8);
    PutLe(archive, 0x07064b50, 4);
    PutLe(archive, 0, 4);
    PutLe(archive, record, 8);
    PutLe(archive, 1, 4);
  }
  // The plain end record closes both kinds of archive. With `zip64` its counts and offsets hold
  // the largest value of their width, which sends the reader to the ZIP64 record.
  PutLe(archive, 0x06054b50, 4);
  PutLe(archive, 0, 4);  // disks
  PutLe(archive, zip64 ? 0xFFFF : parts.size(), 2);
  PutLe(archive, zip64 ? 0xFFFF : parts.size(), 2);
  PutLe(archive, zip64 ? kFull : directory.size(), 4);
  PutLe(archive, zip64 ? kFull : directoryOffset, 4);
  PutLe(archive, 0, 2);
  return archive;
}

// `body` is pasted in as markup, so the caller must give well-formed XML with its special
// characters escaped. The r prefix is declared here for the r:id attributes of the workbook's
// sheets.
inline std::string SpreadsheetMlPart(std::string_view root, std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + std::string(root) +
         " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
         " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
         std::string(body) + "</" + std::string(root) + ">";
}

// An .xlsx of sheets given as the content of their <sheetData>, with shared
// strings and the <cellXfs> and <numFmts> of styles when given.
struct XlsxSheet {
  // Goes into an attribute without escaping.
  std::string name;
  std::string sheetData;
  std::string state;  // "" visible, or "hidden"
};
// A reader goes from _rels/.rels to the workbook, takes each sheet's r:id there, and finds the
// part's path in the workbook's own relationships. The ids and paths written below must agree in
// all these places.
inline std::string MakeXlsx(const std::vector<XlsxSheet>& sheets, const std::vector<std::string>& sharedStrings = {},
                            std::string_view styles = {}, std::string_view workbookPr = {}) {
  const std::string ns = "http://schemas.openxmlformats.org/";
  std::string sheetList, relationships;
  std::vector<ZipPart> parts = {
      {"[Content_Types].xml", "<Types xmlns=\"" + ns + "package/2006/content-types\"/>"},
      {"_rels/.rels", "<Relationships xmlns=\"" + ns + "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
                          "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"}};
  for (std::size_t k = 0; k < sheets.size(); ++k) {
    // Starts at rId10 to stay clear of rId2 and rId3, which name the shared strings and the
    // styles: the first sheet is rId10 in worksheets/sheet1.xml.
    const std::string id = "rId" + std::to_string(k + 10);
    sheetList += "<sheet name=\"" + sheets[k].name + "\" sheetId=\"" + std::to_string(k + 1) + "\" r:id=\"" + id + "\"" +
                 (sheets[k].state.empty() ? "" : " state=\"" + sheets[k].state + "\"") + "/>";
    relationships += "<Relationship Id=\"" + id + "\" Type=\"" + ns + "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet" +
                     std::to_string(k + 1) + ".xml\"/>";
    parts.push_back({"xl/worksheets/sheet" + std::to_string(k + 1) + ".xml",
                     SpreadsheetMlPart("worksheet", "<sheetData>" + sheets[k].sheetData + "</sheetData>")});
  }
  relationships += "<Relationship Id=\"rId2\" Type=\"" + ns + "officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
  // A target with a leading slash counts from the package's root, the others from the workbook's
  // folder, so a reader has to resolve both forms.
  relationships += "<Relationship Id=\"rId3\" Type=\"" + ns + "officeDocument/2006/relationships/styles\" Target=\"/xl/styles.xml\"/>";
  parts.push_back({"xl/workbook.xml", SpreadsheetMlPart("workbook", std::string(workbookPr) + "<sheets>" + sheetList + "</sheets>")});
  parts.push_back({"xl/_rels/workbook.xml.rels",
                   "<Relationships xmlns=\"" + ns + "package/2006/relationships\">" + relationships + "</Relationships>"});
  std::string strings;
  // Text that begins with < is taken as ready markup, for instance runs of rich text; other
  // strings are wrapped in a <t>.
  for (const std::string& s : sharedStrings) strings += s.starts_with("<") ? "<si>" + s + "</si>" : "<si><t>" + s + "</t></si>";
  parts.push_back({"xl/sharedStrings.xml", SpreadsheetMlPart("sst", strings)});
  parts.push_back({"xl/styles.xml", SpreadsheetMlPart("styleSheet", styles)});
  return MakeZip(parts);
}

// An .ods of tables given as the content of <office:spreadsheet>.
inline std::string MakeOds(std::string_view spreadsheet, std::string_view automaticStyles = {}) {
  const std::string content =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content"
      " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
      " xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\""
      " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
      " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
      " xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\""
      " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
      "<office:automatic-styles>" + std::string(automaticStyles) + "</office:automatic-styles>"
      "<office:body><office:spreadsheet>" + std::string(spreadsheet) + "</office:spreadsheet></office:body></office:document-content>";
  // OpenDocument wants the mimetype entry first and uncompressed, hence the false.
  return MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}, {"content.xml", content}});
}

// A sheet's rows as its number and its cells.
struct ReadRow {
  // The sheet's own row number, not an index: rows the sheet leaves out make a gap, as from 3 to 5
  // in the sample below.
  std::uint64_t number;
  StringList cells;
  StringList notes;
  bool operator==(const ReadRow&) const = default;
};

// GoogleTest finds this function through the argument's namespace, so it must stay beside ReadRow;
// without it a failed comparison would not show the cells as readable text.
inline void PrintTo(const ReadRow& row, std::ostream* out) {
  *out << "row " << row.number << ":";
  for (const Text& cell : row.cells) *out << " [" << ToUtf8(cell) << "]";
  for (const Text& note : row.notes) *out << " note [" << ToUtf8(note) << "]";
}

inline std::vector<ReadRow> ReadAllRows(const Workbook& book, std::size_t sheet = 0) {
  std::vector<ReadRow> rows;
  const auto reader = book.Open(sheet);
  // One row object is filled again and again, so its cells and notes are copied for the result.
  CellRow row;
  while (reader->Next(row)) rows.push_back({row.number, StringList(row.cells.begin(), row.cells.end()), row.notes});
  return rows;
}

// The first sheet of core/tests/data/workbook.fods as LibreOffice saved it
// (.xlsx, .ods) shows it: every kind of value in the form a spreadsheet shows.
inline std::vector<ReadRow> SampleWorkbookContacts() {
  // Empty cells between filled ones are kept as empty strings, but row 5 ends at its eighth cell,
  // the last with a value, although the header has nine. No row here has notes.
  return {{1, {u"Имя", u"Телефон", u"Email", u"Дата", u"Время", u"Сумма", u"Активен", u"Проверка", u"Заметка"}},
          {2,
           {u"Иван Петров", u"79161234567", u"ivan@mail.ru", u"01.03.2024", u"14:30", u"1234,5", u"ИСТИНА", u"#DIV/0!",
            u"звонить\nпосле 14:00"}},
          {3, {u"Мария", u"+7 (903) 765-43-21", u"", u"31.12.2024 09:05", u"", u"", u"ЛОЖЬ", u"0,3", u"Жирный и обычный"}},
          {5, {u"Олег  Сидоров", u"89031112233", u"oleg@x.ru", u"", u"", u"-1E-05", u"", u"1E+20"}}};
}

#ifdef AP_CORE_TEST_DATA
// A file of core/tests/data.
inline std::string Fixture(std::string_view name) {
  // Binary mode keeps line ends and other bytes from being translated on the way in.
  std::ifstream in(std::string(AP_CORE_TEST_DATA) + "/" + std::string(name), std::ios::binary);
  if (!in) throw std::runtime_error("no fixture " + std::string(name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
#endif

}  // namespace ap::testing
