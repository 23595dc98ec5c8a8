#include "utf8.h"

namespace ap {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendCodePoint(char32_t cp, std::string& out) {
  if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

}  // namespace

void AppendUtf8(TextView text, std::string& out) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    // Runs of ASCII, the bulk of any table, are copied without further tests.
    std::size_t ascii = i;
    while (ascii < size && text[ascii] < 0x80) ++ascii;
    if (ascii > i) {
      const std::size_t start = out.size();
      out.resize(start + (ascii - i));
      for (std::size_t k = i; k < ascii; ++k) out[start + (k - i)] = static_cast<char>(text[k]);
      i = ascii;
      if (i == size) break;
    }

    const char16_t c = text[i++];
    if (IsHighSurrogate(c) && i < size && IsLowSurrogate(text[i])) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i++] - 0xDC00);
      AppendCodePoint(cp, out);
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      AppendCodePoint(0xFFFD, out);
    } else {
      AppendCodePoint(c, out);
    }
  }
}

std::string ToUtf8(TextView text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

}  // namespace ap
