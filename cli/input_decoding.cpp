/*
 * Decodes a whole input to UTF-16 text in one pass, or throws DecodeError at the first byte that
 * does not fit. DecodeInput looks for a byte order mark first and uses the caller's encoding only
 * when there is none. The mark is cut off before decoding, and its length goes along as a base, so
 * that reported offsets count from the start of the whole input.
 */
#include "input_decoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

namespace ap::cli {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Windows code page 1251 from 0x80 up to 0xBF; 0xC0 to 0xFF are А to я in order.
// 0x98 is unassigned; it maps to U+0098 as Windows maps it.
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// The longest result, such as "0xFF", takes five chars with its NUL.
std::string HexByte(unsigned char byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", byte);
  return buffer;
}

// Cannot fail, as each byte has a value, and gives one code unit per byte.
Text DecodeCp1251(std::string_view bytes) {
  Text text(bytes.size(), u'\0');
  std::transform(bytes.begin(), bytes.end(), text.begin(), [](char c) {
    // A plain char may be signed, which would make bytes from 0x80 up negative and spoil the
    // comparisons and the table index.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) return static_cast<char16_t>(byte);
    // 0xC0 gives U+0410 and 0xFF gives U+044F. A byte between the ranges goes to the table: 0xA8
    // is index 40, U+0401.
    if (byte >= 0xC0) return static_cast<char16_t>(0x0410 + (byte - 0xC0));
    return kCp1251High[byte - 0x80];
  });
  return text;
}

Text DecodeUtf16(std::string_view bytes, Encoding encoding, std::size_t base) {
  if (bytes.size() % 2 != 0) {
    // Points at the last, unpaired byte: after a two-byte mark, five more bytes give offset 2 + 5
    // - 1 = 6.
    throw DecodeError(encoding, base + bytes.size() - 1, "the input ends in the middle of a character (an odd number of bytes)");
  }
  // Position of the high byte within each pair. Little-endian 10 04 takes 04 as high and 10 as
  // low, giving U+0410. Surrogate pairs need no work, since both sides are UTF-16 code units.
  const int high = encoding == Encoding::Utf16Be ? 0 : 1;
  Text text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto hi = static_cast<unsigned char>(bytes[2 * i + high]);
    const auto lo = static_cast<unsigned char>(bytes[2 * i + 1 - high]);
    text[i] = static_cast<char16_t>(hi << 8 | lo);
  }
  return text;
}

// Reads the byte at the given position to quote it, so the position must lie inside the input.
[[noreturn]] void FailUtf8(std::string_view bytes, std::size_t at, std::size_t base, const char* what) {
  throw DecodeError(Encoding::Utf8, base + at, "byte " + HexByte(static_cast<unsigned char>(bytes[at])) + " " + what);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
Text DecodeUtf8(std::string_view bytes, std::size_t base) {
  // Never more code units than bytes: decode into place, then cut to size.
  Text text(bytes.size(), u'\0');
  char16_t* out = text.data();
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  auto fail = [&](std::size_t at, const char* what) { FailUtf8(bytes, at, base, what); };
  while (i < size) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      *out++ = lead;
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t cp = 0;
    // Narrowing the second byte is enough to keep out the forbidden forms: after E0 or F0 a lower
    // one would be overlong, after ED a higher one would be a surrogate, and after F4 a higher one
    // would pass U+10FFFF.
    unsigned char min = 0x80, max = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, cp = lead & 0x0F;
      if (lead == 0xE0) min = 0xA0;
      if (lead == 0xED) max = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, cp = lead & 0x07;
      if (lead == 0xF0) min = 0x90;
      if (lead == 0xF4) max = 0x8F;
    } else {
      // Lands here for a continuation byte without a lead, for C0 and C1, which could only be
      // overlong, and for F5 and above. The call throws, so the loop below never sees a length of
      // 0.
      fail(i, "cannot start a UTF-8 character");
    }
    for (std::size_t k = 1; k < length; ++k) {
      // Blames the lead byte, because the missing one has no position in the input; a wrong byte
      // further down is blamed itself.
      if (i + k >= size) fail(i, "starts a UTF-8 character that the input cuts short");
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      const unsigned char lo = k == 1 ? min : 0x80, hi = k == 1 ? max : 0xBF;
      if (next < lo || next > hi) fail(i + k, "is not valid inside a UTF-8 character");
      // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      cp = cp << 6 | (next & 0x3F);
    }
    // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper ten bits give
    // D83D and lower ten DE00.
    if (cp >= 0x10000) {
      *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      *out++ = static_cast<char16_t>(cp);
    }
    i += length;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

// Gives, for instance, "not valid UTF-8 at byte offset 3: byte 0xFF cannot start a UTF-8
// character".
std::string Describe(Encoding encoding, std::size_t offset, const std::string& problem) {
  return "not valid " + std::string(EncodingName(encoding)) + " at byte offset " + std::to_string(offset) + ": " +
         problem;
}

}  // namespace

// The offset is kept beside the message so that callers can use the number without parsing text.
DecodeError::DecodeError(Encoding encoding, std::size_t offset, const std::string& problem)
    : std::runtime_error(Describe(encoding, offset, problem)), encoding_(encoding), offset_(offset) {}

// Case is folded for ASCII letters by hand, so the locale plays no part. Big-endian UTF-16 has no
// name here and is recognised by its mark.
std::optional<Encoding> ParseEncodingName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  if (lower == "utf-8" || lower == "utf8") return Encoding::Utf8;
  if (lower == "cp1251" || lower == "windows-1251") return Encoding::Cp1251;
  if (lower == "utf-16" || lower == "utf16" || lower == "utf-16le") return Encoding::Utf16Le;
  return std::nullopt;
}

std::string_view EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Cp1251: return "cp1251";
    case Encoding::Utf16Le: return "UTF-16LE";
    case Encoding::Utf16Be: return "UTF-16BE";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

// A mark overrides the assumed encoding and does not appear in the text. Empty input gives empty
// text in each encoding.
Text DecodeInput(std::string_view bytes, Encoding assumed) {
  if (bytes.starts_with(kUtf8Mark)) return DecodeUtf8(bytes.substr(kUtf8Mark.size()), kUtf8Mark.size());
  if (bytes.starts_with(kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), Encoding::Utf16Le, 2);
  if (bytes.starts_with(kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), Encoding::Utf16Be, 2);
  switch (assumed) {
    case Encoding::Utf8: return DecodeUtf8(bytes, 0);
    case Encoding::Cp1251: return DecodeCp1251(bytes);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: return DecodeUtf16(bytes, assumed, 0);
  }
  return {};
}

}  // namespace ap::cli
