// Cuts a part of a workbook into pieces of whole elements of one kind (the
// rows of a worksheet's <sheetData>, the strings of <sst>), so that the
// pieces can be parsed side by side, each by a parser of its own: one part
// of a large sheet takes a parser longer than every other step of its
// conversion. Only a part of the usual shape is cut (UTF-8, no DOCTYPE, the
// container with content); the elements are found by their start tags, past
// comments, processing instructions and CDATA sections, which are the only
// places where '<' may stand in XML other than at a tag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_source.h"

namespace ap {

// A few thousand rows or strings: enough to pay for a parser of its own.
inline constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

class XmlPieces {
 public:
  // `container` and `item` are local names ("sheetData" and "row"); a piece
  // holds at least `pieceBytes` of the part, up to an item's start.
  XmlPieces(ByteSource& source, std::string_view container, std::string_view item, std::size_t pieceBytes = kPieceBytes)
      : source_(source), container_(container), item_(item), pieceBytes_(pieceBytes) {}

  // Reads the part up to the content of its container; false when the part
  // is of another shape, to be parsed whole instead. Call once, first.
  bool Start();

  struct Piece {
    std::string xml;  // "<sheetData>" (with the part's prefix), whole rows, "</sheetData>"
    std::uint64_t end = 0;  // how many bytes of the part lie before the piece's end
  };
  enum class Cut {
    Piece,    // `piece` holds the next rows
    End,      // the rows have ended: Frame() is the rest
    Uncut,    // no item's start within kMaxPieceBytes: parse the part whole instead
  };
  Cut Next(Piece& piece);

  // After Next() told the end: the part without its items, from its start
  // to the container's start tag and from its end tag to the part's end, or
  // empty when the rest is longer than a part's frame is (parse the part
  // whole instead).
  const std::string& Frame() const { return frame_; }
  // How deep the container stands (the root is 1).
  std::size_t depth() const { return depth_; }

 private:
  bool More();
  bool Ensure(std::size_t size);
  std::size_t FindFrom(std::size_t at, std::string_view what);

  ByteSource& source_;
  const std::string container_, item_;
  const std::size_t pieceBytes_;
  std::string buffer_;        // bytes read and not yet cut off
  std::uint64_t consumed_ = 0;  // bytes of the part before buffer_
  bool ended_ = false;        // the source is read to its end
  std::string prefix_;        // of the container's name: "x:", or empty
  std::size_t depth_ = 0;
  std::size_t start_ = 0;     // in buffer_: where the next piece begins
  std::string frame_;
};

}  // namespace ap
