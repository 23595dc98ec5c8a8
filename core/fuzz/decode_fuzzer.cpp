// The converter's input decoding on any bytes, in every encoding: it either
// reports the offset of a byte inside the input, or gives text that encodes
// back to the same bytes. Checking first finds the same fault, and a byte
// encoding decoded in pieces cut after a line feed gives the same text.
#include <cstdint>
#include <string_view>

#include "core/input_decoding.h"
#include "core/fuzz/fuzz_input.h"
#include "core/utf8.h"

using namespace ap;
using fuzz::Require;

// The offset of the fault that checking finds, or -1.
long long CheckedFault(std::string_view bytes, Encoding assumed) {
  const InputEncoding input = DetectEncoding(bytes, assumed);
  try {
    CheckDecodable(bytes.substr(input.markSize), input.encoding, input.markSize);
    return -1;
  } catch (const DecodeError& error) {
    return static_cast<long long>(error.offset());
  }
}

// The text decoded in two pieces, the first ending after the first line feed
// past the middle, as the converter cuts its stretches.
Text DecodedInPieces(std::string_view bytes, Encoding assumed) {
  const InputEncoding input = DetectEncoding(bytes, assumed);
  const std::string_view body = bytes.substr(input.markSize);
  const std::size_t lineFeed = body.find('\n', body.size() / 2);
  const std::size_t cut = lineFeed == std::string_view::npos ? body.size() : lineFeed + 1;
  Text first, second;
  DecodeBytes(body.substr(0, cut), input.encoding, input.markSize, first);
  DecodeBytes(body.substr(cut), input.encoding, input.markSize + cut, second);
  return first + second;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Told by the bytes themselves, not by the code under test.
  const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  for (const Encoding encoding : {Encoding::Utf8, Encoding::Cp1251, Encoding::Utf16Le}) {
    const long long checked = CheckedFault(bytes, encoding);
    try {
      const Text text = DecodeInput(bytes, encoding);
      Require(checked == -1);
      if (IsByteEncoding(DetectEncoding(bytes, encoding).encoding)) Require(DecodedInPieces(bytes, encoding) == text);
      if (!marked && encoding == Encoding::Cp1251) Require(text.size() == size);
      if (!marked && encoding == Encoding::Utf8) Require(ToUtf8(text) == bytes);  // strict: only valid input passes
      if (bytes.starts_with("\xEF\xBB\xBF")) Require(ToUtf8(text) == bytes.substr(3));
    } catch (const DecodeError& error) {
      Require(checked == static_cast<long long>(error.offset()));
      Require(error.offset() < size);
      Require(encoding != Encoding::Cp1251 || marked);  // every byte is a cp1251 character
    }
  }
  return 0;
}
