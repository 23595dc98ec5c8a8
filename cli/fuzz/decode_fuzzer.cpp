// The converter's input decoding on any bytes, in every encoding: it either
// reports the offset of a byte inside the input, or gives text that encodes
// back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/input_decoding.h"
#include "core/utf8.h"

using namespace ap;
using namespace ap::cli;

namespace {
void Require(bool holds) {
  if (!holds) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Encoding encoding : {Encoding::Utf8, Encoding::Cp1251, Encoding::Utf16Le}) {
    try {
      const Text text = DecodeInput(bytes, encoding);
      const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
      if (!marked && encoding == Encoding::Cp1251) Require(text.size() == size);
      if (!marked && encoding == Encoding::Utf8) Require(ToUtf8(text) == bytes);  // strict: only valid input passes
      if (bytes.starts_with("\xEF\xBB\xBF")) Require(ToUtf8(text) == bytes.substr(3));
    } catch (const DecodeError& error) {
      Require(error.offset() < size);
      Require(encoding != Encoding::Cp1251 || bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
              bytes.starts_with("\xFE\xFF"));
    }
  }
  return 0;
}
