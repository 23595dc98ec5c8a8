// Address books of vCards (.vcf: 2.1, 3.0 and 4.0, as phones, iCloud and
// Google export them) read as one table: a header row "Имя", "Организация",
// "phone", "email", then a row for each card. A card's name is its FN, else
// its N joined as «Фамилия Имя Отчество»; its organisation its ORG; its
// phones every TEL but faxes and pagers (their count a note of the row),
// its addresses every EMAIL, each kind in one cell a value a line.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

#include "input_decoding.h"
#include "sheet.h"

namespace ap {

// The text's encoding: a value's CHARSET (UTF-8, Windows-1251); else the
// encoding rules of text files, with `encoding` when given. Throws
// TableFileError for damaged text; ConversionStopped once `stop` turns true
// while the cards are counted.
std::unique_ptr<Workbook> OpenVCardBook(std::string_view bytes, std::optional<Encoding> encoding = std::nullopt,
                                        const std::atomic<bool>* stop = nullptr);

}  // namespace ap
