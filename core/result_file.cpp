#include "result_file.h"

#include "text_format.h"
#include "utf8.h"

namespace ap {

Text ResultFileName(std::uint32_t tickCount) {
  return Concat(u"result", static_cast<std::int32_t>(tickCount), u".csv");
}

Text FolderOfPath(TextView path) {
  const std::size_t cut = path.find_last_of(u"\\:");
  return Text(cut == TextView::npos ? TextView() : path.substr(0, cut + 1));
}

void AppendResultRow(TextView row, std::string& out) {
  AppendUtf8(row, out);
  out += "\r\n";
}

std::string EncodeResultFile(const StringList& rows) {
  std::size_t estimate = kUtf8Bom.size();
  for (const Text& row : rows) estimate += row.size() + 2;
  std::string bytes;
  bytes.reserve(estimate);
  bytes += kUtf8Bom;
  for (const Text& row : rows) AppendResultRow(row, bytes);
  return bytes;
}

}  // namespace ap
