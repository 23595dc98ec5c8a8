// The cutting of a workbook's part into pieces of whole items, on any bytes
// and at any piece size: without a fault, it either leaves the part whole or
// gives pieces that are the container's content, cut only at an item's
// start, and a frame that is the rest of the part.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/byte_source.h"
#include "core/fuzz/fuzz_input.h"
#include "core/xml_pieces.h"

using namespace ap;
using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t pieceBytes = 1 + data[0] % 64;
  const std::string_view part(reinterpret_cast<const char*>(data) + 1, size - 1);
  MemorySource source(part);
  XmlPieces pieces(source, "sheetData", "row", pieceBytes);
  if (!pieces.Start()) return 0;
  std::string joined;
  std::size_t contentStart = std::string::npos;
  XmlPieces::Piece piece;
  for (;;) {
    const XmlPieces::Cut cut = pieces.Next(piece);
    if (cut == XmlPieces::Cut::Uncut) return 0;
    if (cut == XmlPieces::Cut::End) break;
    Require(piece.xml.starts_with("<") && piece.xml.ends_with(">"));
    const std::size_t open = piece.xml.find('>') + 1, close = piece.xml.rfind("</");
    Require(close != std::string::npos && close >= open);
    const std::string_view content = std::string_view(piece.xml).substr(open, close - open);
    Require(!content.empty() && piece.end >= content.size() && piece.end <= part.size());
    if (contentStart == std::string::npos) contentStart = piece.end - content.size();
    Require(piece.end - content.size() == contentStart + joined.size());  // pieces follow one another
    if (!joined.empty()) Require(content.starts_with("<") && content.substr(1).find("row") != std::string_view::npos);
    joined += content;
  }
  const std::string& frame = pieces.Frame();
  if (frame.empty() || joined.empty()) return 0;
  Require(frame.size() + joined.size() == part.size());
  Require(part.substr(0, contentStart) == std::string_view(frame).substr(0, contentStart));
  Require(part.substr(contentStart, joined.size()) == joined);
  Require(part.substr(contentStart + joined.size()) == std::string_view(frame).substr(contentStart));
  return 0;
}
