// The result file's name, place and bytes, independent of any file system.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sha256.h"
#include "table_conversion.h"
#include "text.h"
#include "utf8.h"

namespace ap {

inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// "result%d.csv", the tick count read as a signed 32-bit number.
Text ResultFileName(std::uint32_t tickCount);

// The path up to and including its last backslash or colon; empty when it has neither.
Text FolderOfPath(TextView path);

// The one writer of the result file's bytes, for both front ends: the UTF-8
// byte order mark, then every row in UTF-8 followed by CR LF; the rows of a
// source row are expanded phone by e-mail in the order of the columns.
class ResultWriter {
 public:
  // When given, every phone and e-mail that is not empty goes into the file
  // as the SHA-256 of its UTF-8 text in hexadecimal.
  const Sha256* hash = nullptr;

  static void AppendMark(ByteBuffer& out) { out.Append(kUtf8Bom); }
  // A row whose fields are written out already, as the header row is.
  void AddRow(TextView row, ByteBuffer& out);
  // The rows of one source row: each text is encoded once, and the rows are
  // made of copies of the encoded pieces. `afterRow`, if given, is called
  // after each row, so that a block of millions of rows can be written out
  // as it grows.
  void AddRows(const RowBlock& block, ByteBuffer& out, const std::function<void()>& afterRow = {});
  // The same for a row read as UTF-8, whose texts go in as they are.
  void AddRows(const Utf8RowBlock& block, ByteBuffer& out, const std::function<void()>& afterRow = {});

 private:
  template <typename Unit>
  void AddRowsOf(const BasicRowBlock<Unit>& block, ByteBuffer& out, const std::function<void()>& afterRow);
  void AddPiece(TextView text);
  void AddPiece(std::string_view text);
  template <typename Unit>
  void AddValue(std::basic_string_view<Unit> value);
  std::string_view Piece(std::size_t k) const;

  ByteBuffer pieces_;
  std::vector<std::size_t> pieceEnds_;
  std::vector<std::string_view> phones_, emails_;
  Text quoted_;
  std::string valueUtf8_;
};

}  // namespace ap
