// Test text as the bytes of the encodings a table file comes in.
#pragma once

#include <stdexcept>
#include <string>

#include "core/text.h"

namespace ap::testing {

// Windows-1251 for ASCII, А to я, Ё and ё: the letters test tables use.
inline std::string ToCp1251(TextView text) {
  std::string bytes;
  for (const char16_t c : text) {
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c >= u'А' && c <= u'я') {
      bytes += static_cast<char>(0xC0 + (c - u'А'));
    } else if (c == u'Ё' || c == u'ё') {
      bytes += c == u'Ё' ? '\xA8' : '\xB8';
    } else {
      throw std::logic_error("not in the test's cp1251 alphabet");
    }
  }
  return bytes;
}

// UTF-16 code units as bytes, without a byte order mark.
inline std::string ToUtf16(TextView text, bool bigEndian = false) {
  std::string bytes;
  for (const char16_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

}  // namespace ap::testing
