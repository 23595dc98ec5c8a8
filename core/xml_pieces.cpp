/*
 * Splits one large XML part, read in steps from source_, into small well-formed documents that can
 * be parsed one after another. Start() scans the head up to the container's start tag and must
 * return true before Next() is called, since it sets the prefix, the offsets and the first half of
 * the frame. Next() then cuts runs of whole items, wrapping each in a bare container element. At
 * the container's end tag it adds the rest of the part to frame_, which so becomes the document
 * with its container emptied. Both work on offsets into buffer_, which grows only through More().
 */
#include "xml_pieces.h"

#include <algorithm>
#include <optional>

#include "charset_names.h"

namespace ap {

namespace {

constexpr std::size_t kMaxPieceBytes = std::size_t{64} << 20;
constexpr std::size_t kReadBytes = std::size_t{1} << 20;
// Beyond these a part is not of the usual shape.
constexpr std::size_t kMaxHeadBytes = std::size_t{16} << 20;
constexpr std::size_t kMaxFrameBytes = std::size_t{64} << 20;
constexpr std::size_t kNotFound = std::string::npos;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsName(char c) { return IsBlank(c) || c == '>' || c == '/'; }

}  // namespace

// Grows the buffer by up to kReadBytes and trims it to what was read. A read of zero bytes sets
// ended_, after which the source is not read again.
bool XmlPieces::More() {
  if (ended_) return false;
  const std::size_t size = buffer_.size();
  buffer_.resize(size + kReadBytes);
  const std::size_t count = source_.Read(buffer_.data() + size, kReadBytes);
  buffer_.resize(size + count);
  ended_ = count == 0;
  return count > 0;
}

// At least `size` bytes in the buffer, unless the part ends first.
bool XmlPieces::Ensure(std::size_t size) {
  while (buffer_.size() < size) {
    if (!More()) return false;
  }
  return true;
}

std::size_t XmlPieces::FindFrom(std::size_t at, std::string_view what) {
  for (;;) {
    const std::size_t found = buffer_.find(what, at);
    if (found != kNotFound) return found;
    // What was searched need not be searched again, but for a match cut by the buffer's end.
    at = std::max(at, buffer_.size() - std::min(buffer_.size(), what.size()));
    if (!More()) return kNotFound;
  }
}

bool XmlPieces::Start() {
  if (!Ensure(4)) return false;
  // A byte order mark of UTF-16, or a declaration of another encoding: parsed whole.
  if (buffer_.starts_with("\xFF\xFE") || buffer_.starts_with("\xFE\xFF")) return false;
  std::size_t at = buffer_.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t depth = 0;
  for (;;) {
    if (at > kMaxHeadBytes) return false;
    at = FindFrom(at, "<");
    if (at == kNotFound || !Ensure(at + 2)) return false;
    const char next = buffer_[at + 1];
    if (next == '?') {
      const std::size_t end = FindFrom(at, "?>");
      if (end == kNotFound) return false;
      const std::string_view instruction(buffer_.data() + at, end - at);
      // The blank tells the declaration from instructions such as "<?xml-stylesheet".
      if (instruction.starts_with("<?xml") && instruction.size() > 5 && IsBlank(instruction[5])) {
        const std::optional<std::string_view> encoding = XmlDeclaredEncoding(instruction);
        if (encoding && EncodingOfCharset(*encoding) != Encoding::Utf8) return false;
      }
      at = end + 2;
      continue;
    }
    if (next == '!') {
      if (!Ensure(at + 4) || buffer_.compare(at, 4, "<!--") != 0) return false;  // a DOCTYPE, or CDATA outside the root
      const std::size_t end = FindFrom(at + 4, "-->");
      if (end == kNotFound) return false;
      at = end + 3;
      continue;
    }
    // A tag: its name, and its end past any quoted value.
    const bool endTag = next == '/';
    std::size_t nameEnd = at + (endTag ? 2 : 1);
    while (true) {
      if (!Ensure(nameEnd + 1)) return false;
      if (EndsName(buffer_[nameEnd])) break;
      ++nameEnd;
    }
    const std::string_view name(buffer_.data() + at + (endTag ? 2 : 1), nameEnd - at - (endTag ? 2 : 1));
    std::size_t end = nameEnd;
    // A ">" inside a quoted attribute value does not end the tag.
    for (char quote = 0;; ++end) {
      if (!Ensure(end + 1)) return false;
      const char c = buffer_[end];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    const bool empty = buffer_[end - 1] == '/';
    const std::string_view local = name.substr(name.rfind(':') == std::string_view::npos ? 0 : name.rfind(':') + 1);
    at = end + 1;
    if (endTag) {
      // An end tag with no open element: the part is malformed.
      if (depth-- == 0) return false;
      continue;
    }
    if (local == item_) return false;  // items outside the container
    if (local != container_) {
      depth += empty ? 0 : 1;
      continue;
    }
    if (empty) return false;  // nothing to cut
    // Keeps the colon: for "x:list" with container_ "list" this is "x:", so Next() looks for items
    // under that same prefix.
    prefix_ = std::string(name.substr(0, name.size() - local.size()));
    // Counts the container itself: directly below the root, depth is 1 and depth_ becomes 2.
    depth_ = depth + 1;
    frame_ = buffer_.substr(0, at);
    start_ = at;
    return true;
  }
}

XmlPieces::Cut XmlPieces::Next(Piece& piece) {
  // Erasing only after more than kReadBytes are used up spares moving the buffer for every small
  // piece. consumed_ keeps piece.end an offset into the whole part.
  if (start_ > kReadBytes) {  // what is cut off is no longer needed
    buffer_.erase(0, start_);
    consumed_ += start_;
    start_ = 0;
  }
  const std::string itemTag = "<" + prefix_ + item_, endTag = "</" + prefix_ + container_;
  const auto cutAt = [&](std::size_t at) {
    // The wrapper repeats the prefix but none of the container's attributes or namespace
    // declarations.
    const std::string open = "<" + prefix_ + container_ + ">", close = endTag + ">";
    piece.xml.clear();
    piece.xml.reserve(open.size() + (at - start_) + close.size());
    piece.xml.append(open).append(buffer_, start_, at - start_).append(close);
    piece.end = consumed_ + at;
    start_ = at;
  };
  // The character after the name must end it, or "<row" would also match "<rowBreaks".
  const auto named = [&](std::size_t at, const std::string& name) {
    return Ensure(at + name.size() + 1) && buffer_.compare(at, name.size(), name) == 0 && EndsName(buffer_[at + name.size()]);
  };
  // Looking at each "<" is enough, as XML allows none unescaped in text or attribute values.
  for (std::size_t at = start_;;) {
    if (at - start_ > kMaxPieceBytes) return Cut::Uncut;
    at = FindFrom(at, "<");
    if (at == kNotFound || !Ensure(at + 2)) return Cut::Uncut;  // the part ends inside the container
    const char second = buffer_[at + 1];
    if (second == '!' || second == '?') {
      // The result may be ignored: near the part's end compare() sees fewer bytes and just does
      // not match.
      Ensure(at + 9);
      const std::string_view close = second == '?'                          ? "?>"
                                     : buffer_.compare(at, 4, "<!--") == 0  ? "-->"
                                     : buffer_.compare(at, 9, "<![CDATA[") == 0 ? "]]>"
                                                                            : ">";  // no such markup here: the parser tells
      const std::size_t end = FindFrom(at + 2, close);
      if (end == kNotFound) return Cut::Uncut;
      at = end + close.size();
    } else if (second == '/') {
      if (!named(at, endTag)) {
        at += 2;
        continue;
      }
      // Items left before the end tag go out as a last, possibly short piece. The next call starts
      // at the end tag itself and finishes the frame.
      if (at > start_) {
        cutAt(at);
        return Cut::Piece;
      }
      // The rest of the part is its frame's.
      while (More()) {
        if (buffer_.size() - start_ > kMaxFrameBytes) {
          // A tail over the limit still gives Cut::End, but with an empty frame_.
          frame_.clear();
          return Cut::End;
        }
      }
      frame_.append(buffer_, start_, std::string::npos);
      buffer_.clear();
      start_ = 0;
      return Cut::End;
    } else {
      // Cuts fall only before an item, once enough is gathered: with pieceBytes_ 1000 and items at
      // 0, 600 and 1200, the first piece ends at 1200 and holds two.
      if (at - start_ >= pieceBytes_ && named(at, itemTag)) {
        cutAt(at);
        return Cut::Piece;
      }
      ++at;
    }
  }
}

}  // namespace ap
