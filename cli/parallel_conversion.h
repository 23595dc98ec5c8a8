// Converts a whole decoded table into the bytes of the result file and of the
// log, using every core: the table is cut into stretches of whole lines that
// are converted side by side and written in order, so the bytes are those of
// one converter going through the table line by line.
#pragma once

#include <cstddef>

#include "core/table_conversion.h"
#include "file_io.h"
#include "input_decoding.h"

namespace ap::cli {

struct ParallelSettings {
  std::size_t stretchUnits = std::size_t{1} << 20;  // code units per stretch, rounded up to a line's end
  unsigned threads = 0;                              // 0: one per core; 1: all on the calling thread
  std::size_t heldBytes = std::size_t{32} << 20;     // output a stretch holds before it writes out of turn
};

// Writes the result file (byte order mark, rows in UTF-8 ending in CR LF) to
// `rows` and the log (UTF-8 lines ending in LF) to `log`, each in large pieces.
ConversionSummary ConvertTable(TextView text, ByteSink& rows, ByteSink& log, const ParallelSettings& settings = {});

// The same for an input in a byte encoding (IsByteEncoding), decoded a stretch
// at a time so that it is never held decoded in full. `bytes` start `base`
// bytes into the input (after a byte order mark) and should have passed
// CheckDecodable: a fault found here ends the run after part of it is written.
ConversionSummary ConvertTable(std::string_view bytes, Encoding encoding, std::size_t base, ByteSink& rows,
                               ByteSink& log, const ParallelSettings& settings = {});

}  // namespace ap::cli
