// The result file's name, place and bytes, independent of any file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text.h"

namespace ap {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// "result%d.csv", the tick count read as a signed 32-bit number.
Text ResultFileName(std::uint32_t tickCount);

// The path up to and including its last backslash or colon; empty when it has neither.
Text FolderOfPath(TextView path);

// One row of the file: its text in UTF-8, then CR LF.
void AppendResultRow(TextView row, std::string& out);

// The whole file: the UTF-8 byte order mark, then every row.
std::string EncodeResultFile(const StringList& rows);

}  // namespace ap
