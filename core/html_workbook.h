// Tables of an HTML page, as CRMs save their "Excel" exports (.xls files that
// are a <meta> and a <table>) and as browsers show them: every <table> a
// sheet, <tr> its rows, <td> and <th> its cells, a colspan followed by empty
// cells and a rowspan leaving empty cells below, <br> and paragraphs as line
// breaks, other tags dropped, character references decoded, blanks
// collapsed. A table in a cell is a sheet of its own and no part of the
// cell; one elsewhere in a table ends it. Each table is read only as far as
// its own end, so a page costs what its size does, however its tables nest.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "input_decoding.h"
#include "sheet.h"

namespace ap {

// The text's encoding: a byte order mark; else the charset that an XML
// declaration or a <meta> in the first 64 KiB names; else `encoding`; else
// the encoding rules of text files. Throws TableFileError for damaged text,
// and (Damaged) for tables in cells nested more than 128 deep;
// ConversionStopped once `stop` turns true while its tables are found.
std::unique_ptr<Workbook> OpenHtmlWorkbook(std::string_view bytes, std::optional<Encoding> encoding = std::nullopt,
                                           const std::atomic<bool>* stop = nullptr);

}  // namespace ap
