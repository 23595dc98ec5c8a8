/*
 * Checks that a file's kind is told from its bytes, that refused files get a message for the user,
 * and that accepted workbooks open and are named in the log. Inputs are fixture files, small ZIP
 * packages built in memory and literal bytes. Tell turns a thrown refusal into a Told value, so
 * accepted and refused files stand in one table of cases and are compared alike.
 */
#include "core/file_kind.h"

#include <gtest/gtest.h>

#include "core/table_file.h"
#include "core/utf8.h"
#include "support/encodings.h"
#include "support/workbook_files.h"

namespace ap {
namespace {

using Reason = TableFileError::Reason;
using testing::Fixture;
using testing::MakeZip;

// What the file is, or why it is refused.
struct Told {
  // Tell, Kind and Refused set just one of the two; the defaulted comparison covers both, so a
  // refusal never equals a kind.
  std::optional<FileKind> kind;
  std::optional<Reason> refusal;
  bool operator==(const Told&) const = default;
};

Told Tell(std::string_view bytes, std::optional<Encoding> encoding = std::nullopt) {
  try {
    return {DetectFileKind(bytes, encoding), std::nullopt};
  } catch (const TableFileError& error) {
    return {std::nullopt, error.reason()};
  }
}

// GoogleTest finds this by argument-dependent lookup when a comparison of Told values fails, so it
// has to stay in the namespace of Told.
void PrintTo(const Told& told, std::ostream* out) {
  if (told.kind) *out << "kind " << static_cast<int>(*told.kind);
  if (told.refusal) *out << "refused " << static_cast<int>(*told.refusal);
}

Told Kind(FileKind kind) { return {kind, std::nullopt}; }
Told Refused(Reason reason) { return {std::nullopt, reason}; }

// The target goes into the relationship as given, while the ZIP entry drops a leading slash:
// /excel/workbook.xml is stored as excel/workbook.xml. The part itself is a stub, so the packages
// made here differ only in the main part's path, and the cases below expect three different
// answers from it.
std::string OoxmlPackage(std::string_view mainPart) {
  return MakeZip({{"_rels/.rels",
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                   "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\""
                   " Target=\"" + std::string(mainPart) + "\"/></Relationships>"},
                  {std::string(mainPart.substr(mainPart.starts_with('/') ? 1 : 0)), "<x/>"}});
}

// The entry for "/", which carries the type of the whole package, comes second and with its
// attributes in the other order, so a reader has to pick the entry by its path and the attributes
// by name.
std::string OdfManifest(std::string_view type) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\">"
         "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
         "<manifest:file-entry manifest:media-type=\"" + std::string(type) + "\" manifest:full-path=\"/\"/>"
         "</manifest:manifest>";
}

// An OpenDocument package written without its "mimetype" entry.
std::string OdfPackage(std::string_view type) {
  return MakeZip({{"content.xml", "<office:document-content/>"}, {"META-INF/manifest.xml", OdfManifest(type)}});
}

TEST(DetectFileKind, TellsWorkbooksAndRefusalsByTheirBytes) {
  // Hits stand beside near misses: <TABLE border=1> is HTML while <tablet> is text, and an XML
  // declaration gives Html before an HTML DOCTYPE but a refusal before another root. The last case
  // ends in 0xD0, the first byte of a two-byte UTF-8 character with nothing after it, and must
  // still be answered without a throw.
  const struct {
    const char* what;
    // Owns its bytes and knows their length: the UTF-16 cases hold zero bytes, at which a C string
    // would end.
    std::string bytes;
    Told told;
  } cases[] = {
      {"LibreOffice's .xlsx", Fixture("workbook.xlsx"), Kind(FileKind::Xlsx)},
      {"LibreOffice's .ods", Fixture("workbook.ods"), Kind(FileKind::Ods)},
      {"LibreOffice's .html", Fixture("workbook.html"), Kind(FileKind::Html)},
      {"a CRM's HTML .xls", Fixture("crm-export.xls"), Kind(FileKind::Html)},
      {"LibreOffice's binary .xls", Fixture("workbook.xls"), Refused(Reason::Excel97)},
      {"LibreOffice's .xlsx with a password", Fixture("workbook-protected.xlsx"), Refused(Reason::Encrypted)},
      {"LibreOffice's .ods with a password", Fixture("workbook-protected.ods"), Refused(Reason::Encrypted)},
      {"LibreOffice's XML Spreadsheet 2003", Fixture("workbook-2003.xml"), Refused(Reason::Xml2003)},
      {"vCard 2.1", Fixture("android-2.1.vcf"), Kind(FileKind::VCard)},
      {"vCard 3.0", Fixture("iphone-3.0.vcf"), Kind(FileKind::VCard)},
      {"vCard in Windows-1251", Fixture("phone-cp1251.vcf"), Kind(FileKind::VCard)},
      {"a main part elsewhere", OoxmlPackage("/excel/workbook.xml"), Kind(FileKind::Xlsx)},
      {"an .xlsb", OoxmlPackage("xl/workbook.bin"), Refused(Reason::BinaryWorkbook)},
      {"a .docx", OoxmlPackage("word/document.xml"), Refused(Reason::ZipNoWorkbook)},
      {"LibreOffice's .ods without its mimetype entry", Fixture("workbook-no-mimetype.ods"), Kind(FileKind::Ods)},
      {"an .odt", MakeZip({{"mimetype", "application/vnd.oasis.opendocument.text", false}}), Refused(Reason::ZipNoWorkbook)},
      {"an .odt without a mimetype entry", OdfPackage("application/vnd.oasis.opendocument.text"), Refused(Reason::ZipNoWorkbook)},
      {"an .ods manifest but no content.xml",
       MakeZip({{"META-INF/manifest.xml", OdfManifest("application/vnd.oasis.opendocument.spreadsheet")}}),
       Refused(Reason::ZipNoWorkbook)},
      {"a damaged manifest", MakeZip({{"META-INF/manifest.xml", "<manifest><file-entry"}, {"content.xml", "<x/>"}}),
       Refused(Reason::Damaged)},
      {"a ZIP of photos", MakeZip({{"photo.jpg", "\xFF\xD8\xFF"}}), Refused(Reason::ZipNoWorkbook)},
      {"an empty ZIP", MakeZip({}), Refused(Reason::ZipNoWorkbook)},
      {"a ZIP cut short", Fixture("workbook.xlsx").substr(0, 3000), Refused(Reason::Damaged)},
      {"a compound file cut short", Fixture("workbook.xls").substr(0, 600), Refused(Reason::Damaged)},
      {"HTML after blanks and comments", "\xEF\xBB\xBF \r\n<!-- saved by a CRM -->\n<TABLE border=1><tr><td>1", Kind(FileKind::Html)},
      {"HTML by its DOCTYPE", "<!doctype  html>\n<p>", Kind(FileKind::Html)},
      {"an HTML fragment of a <meta>", "<meta charset=utf-8><table>", Kind(FileKind::Html)},
      {"XHTML", "<?xml version=\"1.0\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0//EN\" \"x\">\n<html xmlns=\"x\">",
       Kind(FileKind::Html)},
      {"HTML in UTF-16", "\xFF\xFE" + testing::ToUtf16(u"<html><table>"), Kind(FileKind::Html)},
      {"HTML in UTF-16 without a mark", testing::ToUtf16(u"<html><table><tr><td>Ёлка</td></tr></table></html>"),
       Kind(FileKind::Html)},
      {"other XML", "<?xml version=\"1.0\"?><office:document>", Refused(Reason::Spreadsheet)},
      {"a list of addresses in angle brackets", "<ivan@mail.ru>\r\n<petr@mail.ru>\r\n", Kind(FileKind::TextTable)},
      {"a tag-like word that is no HTML tag", "<tablet>\n", Kind(FileKind::TextTable)},
      {"a vCard in UTF-16", "\xFF\xFE" + testing::ToUtf16(u"BEGIN:VCARD\r\nEND:VCARD\r\n"), Kind(FileKind::VCard)},
      {"BEGIN:VCARD with more on its line is text", "BEGIN:VCARDS;x\r\n", Kind(FileKind::TextTable)},
      {"a CSV file", "phone;email\r\n79000000000;a@b.ru\r\n", Kind(FileKind::TextTable)},
      {"an empty file", "", Kind(FileKind::TextTable)},
      {"damaged UTF-8 is for the text reader to refuse", std::string(2000, 'x') + "\xD0", Kind(FileKind::TextTable)},
  };
  for (const auto& c : cases) EXPECT_EQ(Tell(c.bytes), c.told) << c.what;
}

// What the user is told, for each refusal.
TEST(WorkbookRefusalMessage, SaysWhatTheFileIsAndWhatToDo) {
  // The file name is the same whatever the bytes, so the messages differ only by the error caught.
  const auto message = [](std::string_view bytes) {
    try {
      DetectFileKind(bytes);
    } catch (const TableFileError& error) {
      return ToUtf8(WorkbookRefusalMessage(u"клиенты.xls", error));
    }
    // Reached when nothing is thrown, so that the mismatch says why. The type is spelt out because
    // both returns of the lambda must agree on it.
    return std::string("not refused");
  };
  EXPECT_EQ(message(Fixture("workbook.xls")),
            "Файл \"клиенты.xls\" - таблица Excel 97-2003: откройте её и сохраните как .xlsx или CSV");
  EXPECT_EQ(message(Fixture("workbook-protected.xlsx")),
            "Файл \"клиенты.xls\" - книга защищена паролем: откройте её, снимите пароль и сохраните заново");
  EXPECT_EQ(message(OoxmlPackage("xl/workbook.bin")),
            "Файл \"клиенты.xls\" - двоичная книга Excel (.xlsb): сохраните её как .xlsx или CSV");
  EXPECT_EQ(message(Fixture("workbook-2003.xml")), "Файл \"клиенты.xls\" - таблица XML 2003: сохраните её как .xlsx или CSV");
  EXPECT_EQ(message(MakeZip({{"a.txt", "a"}})), "Файл \"клиенты.xls\" - архив ZIP, а не таблица");
  // A ZIP keeps its central directory at the end, so the first 3000 bytes of the workbook have
  // lost it. A damaged file has a sentence of its own, with what went wrong after the colon.
  EXPECT_EQ(message(Fixture("workbook.xlsx").substr(0, 3000)),
            "Файл \"клиенты.xls\" повреждён: архив ZIP: нет каталога архива (файл обрезан?)");
  // A Spreadsheet refusal, which detection gives for other XML, has no message here and throws
  // instead, so a caller must deal with that reason first.
  EXPECT_THROW(WorkbookRefusalMessage(u"a.xml", TableFileError::Refused(TableFileError::Reason::Spreadsheet)),
               std::invalid_argument);
}

TEST(OpenWorkbook, OpensEachKindAndTheLogNamesIt) {
  const std::string xlsx = Fixture("workbook.xlsx"), ods = Fixture("workbook.ods"), html = Fixture("crm-export.xls"),
                    vcf = Fixture("iphone-3.0.vcf");
  // The last argument picks the sheet, 1 here and 0 for the .ods, so the name logged has to follow
  // the index.
  EXPECT_EQ(ToUtf8(WorkbookLogLine(u"a.xlsx", *OpenWorkbook(xlsx, FileKind::Xlsx), 1)), "Файл: a.xlsx (книга Excel, лист \"Скрытый\")");
  EXPECT_EQ(ToUtf8(WorkbookLogLine(u"a.ods", *OpenWorkbook(ods, FileKind::Ods), 0)),
            "Файл: a.ods (книга OpenDocument, лист \"Контакты\")");
  // The kind passed in decides, not the extension: a.xls opened as Html is logged as an HTML
  // table, with its encoding in place of a sheet name.
  EXPECT_EQ(ToUtf8(WorkbookLogLine(u"a.xls", *OpenWorkbook(html, FileKind::Html), 0)),
            "Файл: a.xls (таблица HTML, кодировка Windows-1251)");
  EXPECT_EQ(ToUtf8(WorkbookLogLine(u"a.vcf", *OpenWorkbook(vcf, FileKind::VCard), 0)), "Файл: a.vcf (vCard, карточек: 2)");
  // A text table is no workbook, so asking to open one throws.
  EXPECT_THROW(OpenWorkbook("a;b", FileKind::TextTable), std::invalid_argument);
}

}  // namespace
}  // namespace ap
