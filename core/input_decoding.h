// Turns the bytes of an input file into text, by its byte order mark or by the
// encoding the user names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "text.h"
#include "utf8.h"

namespace ap {

enum class Encoding { Utf8, Cp1251, Utf16Le, Utf16Be };

// Accepts "utf-8", "cp1251", "utf-16" and their common spellings, in any case.
std::optional<Encoding> ParseEncodingName(std::string_view name);
std::string_view EncodingName(Encoding encoding);

// The input holds bytes that are not valid text in the encoding used.
class DecodeError : public std::runtime_error {
 public:
  DecodeError(Encoding encoding, std::size_t offset, const std::string& problem);
  Encoding encoding() const { return encoding_; }
  std::size_t offset() const { return offset_; }  // from the start of the input, mark included
  const std::string& problem() const { return problem_; }  // what is wrong at the offset

 private:
  Encoding encoding_;
  std::size_t offset_;
  std::string problem_;
};

// A UTF-8, UTF-16LE or UTF-16BE byte order mark decides the encoding and is
// dropped; without one, the text is read as `assumed`. Throws DecodeError.
Text DecodeInput(std::string_view bytes, Encoding assumed);

// The same in steps, for an input too large to be held decoded in full.
struct InputEncoding {
  Encoding encoding;
  std::size_t markSize;  // bytes of the byte order mark, 0 without one
};
InputEncoding DetectEncoding(std::string_view bytes, Encoding assumed);

// How many bytes above 0x7F belong to valid UTF-8 sequences, and how many do not.
struct Utf8Census {
  std::uint64_t valid = 0, invalid = 0;
};
Utf8Census CountUtf8(std::string_view bytes);

// True where CR, LF and NUL are single bytes that occur nowhere else, so that
// the bytes can be cut into lines before they are decoded.
bool IsByteEncoding(Encoding encoding);

// Throws the DecodeError that decoding would throw; `base` is the offset of
// the bytes in the input.
void CheckDecodable(std::string_view bytes, Encoding encoding, std::size_t base);

// Replaces `out` with the decoded bytes. Throws DecodeError.
void DecodeBytes(std::string_view bytes, Encoding encoding, std::size_t base, Text& out);

// The bytes of a byte encoding (IsByteEncoding) as UTF-8: UTF-8 checked and
// given back as it is, cp1251 turned into UTF-8 in `room`, which is only
// ever grown and never zero-filled. Throws DecodeError.
std::string_view Utf8OfBytes(std::string_view bytes, Encoding encoding, std::size_t base, ByteBuffer& room);

}  // namespace ap
