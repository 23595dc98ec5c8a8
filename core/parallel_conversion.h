// Converts a whole table into the bytes of the result file and of the log,
// using every core: the table is cut into stretches of whole rows that are
// converted side by side and written in order, so the bytes are those of one
// converter going through the table row by row. Both front ends convert
// this way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "byte_sink.h"
#include "cell_row.h"
#include "conversion_stop.h"
#include "sha256.h"
#include "table_conversion.h"
#include "utf8.h"

namespace ap {

struct ConversionSettings {
  // Phones and e-mails in the file as the SHA-256 of their text, 64
  // lower-case hexadecimal digits, when given.
  const Sha256* hash = nullptr;
  // Past this size of the file, the log warns that the service will not take it.
  std::uint64_t serviceFileLimit = 1'000'000'000;
  // The delimiter of the table's cells: tab for the clipboard's text; a row
  // is a record either way, whose quoted fields may hold line breaks
  // (table_rows.h).
  char16_t delimiter = kTab;

  // Told on the calling thread, as each stretch is written, how far the run
  // is: `done` of `total` units of the input (code units or bytes).
  std::function<void(std::uint64_t done, std::uint64_t total)> progress;
  // When it turns true, the run ends with ConversionStopped: at the next
  // stretch, or at the next piece of a stretch that writes out of turn.
  const std::atomic<bool>* stop = nullptr;

  std::size_t stretchUnits = std::size_t{1} << 20;  // code units per stretch (rows of cells: and cells), rounded up to a row's end
  unsigned threads = 0;                              // 0: one per usable core; 1: all on the calling thread
  std::size_t heldBytes = std::size_t{32} << 20;     // output a stretch holds before it writes out of turn
};

// Writes the result file (byte order mark, rows in UTF-8 ending in CR LF) to
// `rows` and the log (UTF-8 lines ending in LF) to `log`, each in large
// pieces, each log line after the rows it tells of. What the log throws ends
// the run and is thrown on to the caller. What the rows throw (a full disk)
// ends the file but not the log: the run goes on to the log's last line and
// then throws it. After the table's own lines the log tells, when there is
// cause, that the values were hashed and that the file is larger than the
// service takes.
ConversionSummary ConvertTable(TextView text, ByteSink& rows, ByteSink& log, const ConversionSettings& settings = {});

// Turns `bytes`, which start `offset` bytes into the input, into UTF-8,
// using `buffer` if need be (UTF-8 itself only needs checking).
using DecodeStretch = std::function<std::string_view(std::string_view bytes, std::size_t offset, ByteBuffer& buffer)>;

// The same for an input in an encoding whose CR, LF, NUL, quote and
// delimiters are single bytes that stand for nothing else (UTF-8, cp1251),
// turned into UTF-8 a stretch at a time and converted in it, so that it is
// never held decoded in full. What `decode` throws ends the run, after part
// of it may have been written.
ConversionSummary ConvertTable(std::string_view bytes, const DecodeStretch& decode, ByteSink& rows, ByteSink& log,
                               const ConversionSettings& settings = {});

// Converts a table of rows of cells (cell_row.h) as ConvertTable converts a
// text, a stretch of rows at a time on every core (the rows are read on the
// calling thread). A row whose every cell is blank is left out without a
// log line; the log's
// row numbers count the sheet's rows from the header (from the first row in
// a list without one), rows left out included. `total` is what the rows'
// positions count to.
ConversionSummary ConvertCellRows(const NextCellRow& next, std::uint64_t total, ByteSink& rows, ByteSink& log,
                                  const ConversionSettings& settings = {});

}  // namespace ap
