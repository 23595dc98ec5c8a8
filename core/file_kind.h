// What a file is, told by its first bytes and never by its name, and the
// reader of each kind: a text table, an .xlsx or .ods workbook, an HTML
// table (what CRMs save as .xls), a vCard address book. Files of other
// kinds that users take for tables are refused with what to do instead.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "input_decoding.h"
#include "sheet.h"
#include "text.h"

namespace ap {

class TableFileError;

// Throws TableFileError for a file that is refused: Excel97 (a Compound
// File without an EncryptedPackage stream), Encrypted (a Compound File with
// one, or an OpenDocument package with encrypted parts), BinaryWorkbook
// (.xlsb), Xml2003 (Excel 2003's XML Spreadsheet), ZipNoWorkbook, Spreadsheet
// (any other XML document), Damaged (an archive or compound file that cannot
// be read), DamagedText (as the text rules find it, where telling HTML or a
// vCard needed the encoding). HTML is told by its first tag (<!DOCTYPE html,
// <html, <table or <meta, after blanks and comments) or an XML declaration
// followed by <html; a vCard by a first line BEGIN:VCARD. `encoding` is the
// user's for text without a byte order mark.
FileKind DetectFileKind(std::string_view bytes, std::optional<Encoding> encoding = std::nullopt);

// Whether the file's start is that of a ZIP archive or a Compound File,
// whose kind only the whole file tells (a ZIP's directory is at its end).
bool ToldOnlyWhole(std::string_view start);

// The reader of a file of a kind other than TextTable. Throws TableFileError;
// ConversionStopped once `stop` turns true while the file is opened (an
// .ods file's content is read through for its sheets).
std::unique_ptr<Workbook> OpenWorkbook(std::string_view bytes, FileKind kind,
                                       std::optional<Encoding> encoding = std::nullopt,
                                       const std::atomic<bool>* stop = nullptr);

// What a front end says of a file named `name` refused for one of the
// reasons DetectFileKind and the readers give, e.g.
// "Файл "<name>" - книга защищена паролем: откройте её, снимите пароль и сохраните заново".
// Spreadsheet and DamagedText are the text reader's refusals, with messages
// of their own: for them it throws std::invalid_argument.
Text WorkbookRefusalMessage(TextView name, const TableFileError& error);

// The log's first line for a workbook: "Файл: <path> (книга Excel, лист "Контакты")",
// "(книга OpenDocument, лист "…")", "(таблица HTML, кодировка UTF-8)",
// "(vCard, карточек: 12)"; a workbook without sheets is "(книга Excel)".
Text WorkbookLogLine(TextView path, const Workbook& book, std::optional<std::size_t> sheet);

}  // namespace ap
