#include "result_file.h"

#include "scan.h"
#include "text_format.h"

namespace ap {

namespace {

constexpr std::string_view kRowEnd = "\r\n";

}  // namespace

// Counts from 2^31 up give a minus sign: 3000000000 becomes "result-1294967296.csv".
Text ResultFileName(std::uint32_t tickCount) {
  return Concat(u"result", static_cast<std::int32_t>(tickCount), u".csv");
}

Text FolderOfPath(TextView path) {
  const std::size_t cut = path.find_last_of(u"\\:");
  return Text(cut == TextView::npos ? TextView() : path.substr(0, cut + 1));
}

void ResultWriter::AddRow(TextView row, ByteBuffer& out) {
  out.AppendUtf8(row);
  out.Append(kRowEnd);
}

void ResultWriter::AddPiece(TextView text) {
  pieces_.AppendUtf8(text);
  pieceEnds_.push_back(pieces_.size());
}

void ResultWriter::AddPiece(std::string_view text) {
  pieces_.Append(text);
  pieceEnds_.push_back(pieces_.size());
}

template <typename Unit>
void ResultWriter::AddValue(std::basic_string_view<Unit> value) {
  if (hash == nullptr || value.empty()) {
    if constexpr (sizeof(Unit) == 1) {
      AppendQuotedField(pieces_, value);  // quoted straight into the pieces
      pieceEnds_.push_back(pieces_.size());
    } else {
      quoted_.clear();
      AppendQuotedField(quoted_, value);
      AddPiece(quoted_);
    }
    return;
  }
  std::string_view utf8;
  if constexpr (sizeof(Unit) == 1) {
    utf8 = value;
  } else {
    valueUtf8_.clear();
    AppendUtf8(value, valueUtf8_);
    utf8 = valueUtf8_;
  }
  constexpr std::size_t kHexDigits = 64;
  char* at = pieces_.Extend(kHexDigits + 2);
  *at = '"';
  AppendHex(hash->Hash(utf8), at + 1);
  at[kHexDigits + 1] = '"';
  pieceEnds_.push_back(pieces_.size());
}

std::string_view ResultWriter::Piece(std::size_t k) const {
  const std::size_t start = k == 0 ? 0 : pieceEnds_[k - 1];
  return pieces_.view().substr(start, pieceEnds_[k] - start);
}

void ResultWriter::AddRows(const RowBlock& block, ByteBuffer& out, const std::function<void()>& afterRow) {
  AddRowsOf(block, out, afterRow);
}

void ResultWriter::AddRows(const Utf8RowBlock& block, ByteBuffer& out, const std::function<void()>& afterRow) {
  AddRowsOf(block, out, afterRow);
}

template <typename Unit>
void ResultWriter::AddRowsOf(const BasicRowBlock<Unit>& block, ByteBuffer& out, const std::function<void()>& afterRow) {
  pieces_.clear();
  pieceEnds_.clear();
  // UTF-16 texts are encoded once; UTF-8 ones are written from where the
  // converter holds them.
  if constexpr (sizeof(Unit) != 1) {
    for (const auto text : {block.before, block.between, block.after}) AddPiece(text);
  }
  const std::size_t firstPhone = pieceEnds_.size(), firstEmail = firstPhone + block.phones.size();
  for (const auto& [values, written] : {std::pair{block.phones, block.phoneColumn}, {block.emails, block.emailColumn}}) {
    for (const auto value : values) {
      if (written) {
        AddValue(value);
      } else {
        AddPiece(std::string_view());  // no column for this kind: its empty entry takes no field
      }
    }
  }
  // Views into the pieces only once they are all encoded: the buffer may move while it grows.
  phones_.clear();
  emails_.clear();
  for (std::size_t k = firstPhone; k < firstEmail; ++k) phones_.push_back(Piece(k));
  for (std::size_t k = firstEmail; k < pieceEnds_.size(); ++k) emails_.push_back(Piece(k));

  std::string_view before, between, after;
  if constexpr (sizeof(Unit) == 1) {
    before = block.before;
    between = block.between;
    after = block.after;
  } else {
    before = Piece(0);
    between = Piece(1);
    after = Piece(2);
  }
  ForEachRow(std::span<const std::string_view>(phones_), std::span<const std::string_view>(emails_), block.phoneFirst,
             [&](std::string_view first, std::string_view second) {
               const std::string_view row[] = {before, first, between, second, after, kRowEnd};
               std::size_t size = 0;
               for (const std::string_view piece : row) size += piece.size();
               char* at = out.Extend(size);
               for (const std::string_view piece : row) at = CopyBytes(piece, at);
               if (afterRow) afterRow();
             });
}

}  // namespace ap
