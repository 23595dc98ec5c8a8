/*
 * Sorts a file by its leading bytes and sends it down one of three paths: ZIP packages to ZipKind,
 * Compound Files straight to a refusal, everything else to TextKind, which decodes a short head
 * and looks for markup or a vCard. A refusal travels as a TableFileError thrown through Refuse, so
 * a returned FileKind means the file was accepted. The caller hands that kind to OpenWorkbook,
 * which picks the reader, and can turn a caught refusal or an opened workbook into Russian text
 * with the last two functions. No state is kept between calls.
 */
#include "file_kind.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "compound_file.h"
#include "html_workbook.h"
#include "ods_workbook.h"
#include "package_parts.h"
#include "table_file.h"
#include "text_format.h"
#include "vcard_book.h"
#include "xlsx_workbook.h"
#include "xml_reader.h"
#include "zip_archive.h"

namespace ap {

namespace {

using Reason = TableFileError::Reason;

// ZIP archives begin with a local header, or with the end record when empty,
// or with the mark of a spanned archive.
constexpr std::array<std::string_view, 3> kZipSignatures = {"PK\x03\x04", "PK\x05\x06", "PK\x07\x08"};
// Compared as a prefix, so a longer type such as
// "application/vnd.oasis.opendocument.spreadsheet-template" passes too.
constexpr std::string_view kOdsMediaType = "application/vnd.oasis.opendocument.spreadsheet";
// How much of the file's start tells markup and vCards.
constexpr std::size_t kProbe = 4096;
// 16 MiB (16 × 1,048,576 bytes), the limit given to ReadAll for the mimetype and manifest parts.
constexpr std::uint64_t kMaxSmallPart = 16 << 20;

// Being [[noreturn]], it can end a function that returns a FileKind, as it does in ZipKind and
// XmlKind.
[[noreturn]] void Refuse(Reason reason) { throw TableFileError::Refused(reason); }

// The media type that an OpenDocument manifest gives the package itself
// (its entry for "/"); empty when it gives none.
std::string PackageMediaType(const ZipArchive& archive, const ZipEntry& manifest) {
  class Handler : public XmlHandler {
   public:
    void StartElement(XmlName name, const XmlAttributes& attributes) override {
      if (name == "file-entry" && attributes.Get("full-path") == "/") {
        type = attributes.Get("media-type");
        reader->Pause();
      }
    }
    void EndElement(XmlName) override {}
    // Set after construction, because the XmlReader itself needs the handler to be built; it must
    // be set before the first Continue.
    XmlReader* reader = nullptr;
    std::string type;
  } handler;
  const auto source = archive.Open(manifest);
  XmlReader reader(*source, handler, manifest.name, false);
  handler.reader = &reader;
  // The body is empty because the handler does the work during Continue. An entry for "/" with an
  // empty media type leaves `type` empty, so reading goes on to the end of the manifest.
  while (handler.type.empty() && reader.Continue()) {
  }
  return handler.type;
}

FileKind ZipKind(std::string_view bytes) {
  const ZipArchive archive(bytes);
  const ZipEntry* const mimetype = archive.Find("mimetype");
  const ZipEntry* const manifest = archive.Find("META-INF/manifest.xml");
  // An OpenDocument package names its type in its first entry, "mimetype";
  // a package written without one still names it in its manifest.
  if (mimetype || (manifest && archive.Find("content.xml") && PackageMediaType(archive, *manifest).starts_with(kOdsMediaType))) {
    // A mimetype entry settles the matter: "application/epub+zip", for example, is refused here
    // without a look at the manifest's type or at any workbook part.
    if (mimetype && !archive.ReadAll(*mimetype, kMaxSmallPart).starts_with(kOdsMediaType)) Refuse(Reason::ZipNoWorkbook);
    // A package protected by a password keeps its parts encrypted, as its manifest says.
    if (manifest && archive.ReadAll(*manifest, kMaxSmallPart).find("encryption-data") != std::string::npos) {
      Refuse(Reason::Encrypted);
    }
    return FileKind::Ods;
  }
  std::string main = MainDocumentPart(archive);
  // The usual paths stand in when the package names no main part. If both exist, the second
  // assignment wins and the file is refused as .xlsb.
  if (main.empty()) {
    if (archive.Find("xl/workbook.xml")) main = "xl/workbook.xml";
    if (archive.Find("xl/workbook.bin")) main = "xl/workbook.bin";
  }
  // For "xl/workbook.xml" rfind gives 2 and the name starts at 3; without a slash, npos + 1 wraps
  // to 0 and the whole string is the name. The view points into `main`, which must stay unchanged
  // from here on.
  const std::string_view name = std::string_view(main).substr(main.rfind('/') + 1);
  const auto is = [name](std::string_view wanted) { return SameIgnoringLatinCase(name, wanted); };
  if (is("workbook.xml")) return FileKind::Xlsx;
  if (is("workbook.bin")) Refuse(Reason::BinaryWorkbook);
  Refuse(Reason::ZipNoWorkbook);
}

bool IsBlank(char16_t c) { return c == u' ' || c == kTab || c == kCr || c == kLf || c == u'\f' || c == 0xFEFF; }
bool StartsWithIgnoringCase(TextView text, std::u16string_view lower) {
  return text.size() >= lower.size() && SameIgnoringLatinCase(text.substr(0, lower.size()), lower);
}

// `name` (lower case) at the start of a tag's text, followed by what ends a name.
bool TagNamed(TextView tag, std::u16string_view name) {
  // "html>", "HTML lang" and "html/" match "html", while "htmlx" does not. Text that ends right
  // after the name matches as well.
  return StartsWithIgnoringCase(tag, name) &&
         (tag.size() == name.size() || IsBlank(tag[name.size()]) || tag[name.size()] == u'>' || tag[name.size()] == u'/');
}

// Past blanks and comments; with `declarations` past <?…?> and <!…> too
// (an XML declaration, a DOCTYPE).
std::size_t SkipProlog(TextView text, std::size_t at, bool declarations) {
  for (;;) {
    while (at < text.size() && IsBlank(text[at])) ++at;
    const TextView rest = text.substr(at);
    std::size_t end = TextView::npos;
    // Tested before the "<!" case, which a comment would also satisfy: that branch stops at the
    // first ">", possibly inside the comment.
    if (rest.starts_with(u"<!--")) {
      end = text.find(u"-->", at + 4);
      if (end != TextView::npos) end += 3;
    } else if (declarations && (rest.starts_with(u"<?") || rest.starts_with(u"<!"))) {
      end = text.find(u'>', at);
      if (end != TextView::npos) end += 1;
    } else {
      return at;
    }
    // An unclosed comment or declaration swallows the rest, so callers get an index equal to the
    // size and must check it before reading a unit.
    if (end == TextView::npos) return text.size();
    at = end;
  }
}

// An XML document: Excel 2003's XML Spreadsheet, XHTML, or some other.
FileKind XmlKind(TextView head) {
  // Looked for before the root element, since such a document would otherwise be refused below
  // with the more general Spreadsheet.
  if (head.find(u"urn:schemas-microsoft-com:office:spreadsheet") != TextView::npos ||
      head.find(u"progid=\"Excel.Sheet\"") != TextView::npos) {
    Refuse(Reason::Xml2003);
  }
  const std::size_t root = SkipProlog(head, 0, true);
  if (root < head.size() && head[root] == u'<' && TagNamed(head.substr(root + 1), u"html")) return FileKind::Html;
  Refuse(Reason::Spreadsheet);
}

FileKind TextKind(std::string_view bytes, std::optional<Encoding> encoding) {
  // These values stand when detection throws: the head is then read bytewise from offset 0.
  InputEncoding input{Encoding::Utf8, 0};
  try {
    input = DetectTextEncoding(bytes.substr(0, kProbe), encoding);
  } catch (const TableFileError&) {
    // Damaged or cut inside a character: what the start is, the bytes still tell.
  }
  std::string_view body = bytes.substr(input.markSize, kProbe);
  Text head;
  if (IsByteEncoding(input.encoding)) {
    DecodeBytes(body, Encoding::Cp1251, 0, head);  // only its ASCII is asked about
  } else {
    // Two-byte units need an even length: a body of 4095 bytes is decoded as 4094.
    DecodeBytes(body.substr(0, body.size() / 2 * 2), input.encoding, 0, head);
  }
  // Declarations are not skipped here, because "<?xml" and "<!doctype" are themselves what the
  // tests below look for.
  const std::size_t start = SkipProlog(head, 0, false);
  const TextView rest = TextView(head).substr(start);
  if (StartsWithIgnoringCase(rest, u"<?xml")) return XmlKind(head);
  if (rest.starts_with(u'<')) {
    const TextView tag = rest.substr(1);
    // "!doctype" is 8 units long, so index 8 must hold a blank. In "!DOCTYPE html>" the skip moves
    // from 8 to 9, where "html>" is matched.
    const bool doctypeHtml = StartsWithIgnoringCase(tag, u"!doctype") && tag.size() > 8 && IsBlank(tag[8]) &&
                             TagNamed(tag.substr(SkipProlog(tag, 8, false)), u"html");
    if (doctypeHtml || TagNamed(tag, u"html") || TagNamed(tag, u"table") || TagNamed(tag, u"meta")) return FileKind::Html;
    return FileKind::TextTable;  // a list of "<ivan@mail.ru>" lines, say
  }
  if (StartsWithIgnoringCase(rest, u"begin:vcard")) {
    const TextView after = rest.substr(11);
    std::size_t i = 0;
    while (i < after.size() && (after[i] == u' ' || after[i] == kTab)) ++i;
    // After the 11 units of "begin:vcard" the line may hold just spaces and tabs; a table whose
    // first cell merely begins with those words stays a text table.
    if (i == after.size() || after[i] == kCr || after[i] == kLf) return FileKind::VCard;
  }
  return FileKind::TextTable;
}

bool IsZip(std::string_view bytes) {
  return std::any_of(kZipSignatures.begin(), kZipSignatures.end(),
                     [bytes](std::string_view signature) { return bytes.starts_with(signature); });
}

}  // namespace

// Uses the same signatures as DetectFileKind and has to change with it. `start` must be long
// enough to hold a whole signature, or the answer is false.
bool ToldOnlyWhole(std::string_view start) { return IsZip(start) || start.starts_with(kCompoundFileSignature); }

FileKind DetectFileKind(std::string_view bytes, std::optional<Encoding> encoding) {
  if (IsZip(bytes)) return ZipKind(bytes);
  // A Compound File is never accepted; looking inside merely chooses which refusal the user sees.
  if (bytes.starts_with(kCompoundFileSignature)) Refuse(HoldsEncryptedPackage(bytes) ? Reason::Encrypted : Reason::Excel97);
  return TextKind(bytes, encoding);
}

std::unique_ptr<Workbook> OpenWorkbook(std::string_view bytes, FileKind kind, std::optional<Encoding> encoding,
                                       const std::atomic<bool>* stop) {
  // The encoding matters to HTML and vCard alone. TextTable leaves the switch and reaches the
  // throw, so callers must handle that kind themselves.
  switch (kind) {
    case FileKind::Xlsx: return OpenXlsxWorkbook(bytes, stop);
    case FileKind::Ods: return OpenOdsWorkbook(bytes, stop);
    case FileKind::Html: return OpenHtmlWorkbook(bytes, encoding, stop);
    case FileKind::VCard: return OpenVCardBook(bytes, encoding, stop);
    case FileKind::TextTable: break;
  }
  throw std::invalid_argument("a text table is read by the table file reader");
}

Text WorkbookRefusalMessage(TextView name, const TableFileError& error) {
  const Text file = Concat(u"Файл \"", name, u"\"");
  switch (error.reason()) {
    case Reason::Excel97: return Concat(file, u" - таблица Excel 97-2003: откройте её и сохраните как .xlsx или CSV");
    case Reason::Encrypted:
      return Concat(file, u" - книга защищена паролем: откройте её, снимите пароль и сохраните заново");
    case Reason::BinaryWorkbook: return Concat(file, u" - двоичная книга Excel (.xlsb): сохраните её как .xlsx или CSV");
    case Reason::Xml2003: return Concat(file, u" - таблица XML 2003: сохраните её как .xlsx или CSV");
    case Reason::ZipNoWorkbook: return Concat(file, u" - архив ZIP, а не таблица");
    case Reason::Damaged: return Concat(file, u" повреждён: ", error.detail());
    case Reason::Spreadsheet:
    case Reason::DamagedText: break;
  }
  throw std::invalid_argument("a refusal that the text reader's messages cover");
}

Text WorkbookLogLine(TextView path, const Workbook& book, std::optional<std::size_t> sheet) {
  // Called for Xlsx and Ods alone, so `sheet` is ignored for other kinds. The index must be valid
  // for the book's sheets, as at() throws on one out of range.
  const auto sheetName = [&] { return sheet ? Concat(u", лист \"", book.sheets().at(*sheet).name, u"\"") : Text(); };
  switch (book.kind()) {
    case FileKind::Xlsx: return Concat(u"Файл: ", path, u" (книга Excel", sheetName(), u")");
    case FileKind::Ods: return Concat(u"Файл: ", path, u" (книга OpenDocument", sheetName(), u")");
    case FileKind::Html: return Concat(u"Файл: ", path, u" (таблица HTML, кодировка ", EncodingLabel(book.encoding()), u")");
    case FileKind::VCard: return Concat(u"Файл: ", path, u" (vCard, карточек: ", book.cards(), u")");
    case FileKind::TextTable: break;
  }
  return Concat(u"Файл: ", path);
}

}  // namespace ap
