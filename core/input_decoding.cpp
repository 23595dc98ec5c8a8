#include "input_decoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <future>
#include <thread>
#include <vector>

#include "background_job.h"
#include "code_points.h"
#include "scan.h"

namespace ap {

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

// Takes an unsigned char because a negative char would be widened to an int and print as more than
// two digits.
std::string HexByte(unsigned char byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", byte);
  return buffer;
}

// The character a cp1251 byte stands for.
constexpr char16_t Cp1251Char(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte >= 0xC0) return static_cast<char16_t>(0x0410 + (byte - 0xC0));
  return kCp1251High[byte - 0x80];
}

void DecodeCp1251(std::string_view bytes, Text& text) {
  text.resize(bytes.size());
  std::transform(bytes.begin(), bytes.end(), text.begin(), [](char c) { return Cp1251Char(static_cast<unsigned char>(c)); });
}

void CheckUtf16(std::string_view bytes, Encoding encoding, std::size_t base) {
  if (bytes.size() % 2 != 0) {
    // The fault is the last byte, which has no partner: five bytes after a two-byte mark give
    // offset 2 + 5 - 1 = 6.
    throw DecodeError(encoding, base + bytes.size() - 1, "the input ends in the middle of a character (an odd number of bytes)");
  }
}

// Only the length can be at fault here; surrogates are copied as they stand, paired or not.
void DecodeUtf16(std::string_view bytes, Encoding encoding, std::size_t base, Text& text) {
  CheckUtf16(bytes, encoding, base);
  // The place of the high byte within each pair. For little-endian bytes 1F 04 it is 1, so hi is
  // 04, lo is 1F and the unit is 0x041F.
  const int high = encoding == Encoding::Utf16Be ? 0 : 1;
  text.resize(bytes.size() / 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto hi = static_cast<unsigned char>(bytes[2 * i + high]);
    const auto lo = static_cast<unsigned char>(bytes[2 * i + 1 - high]);
    text[i] = static_cast<char16_t>(hi << 8 | lo);
  }
}

// Where the ASCII run that starts at `i` ends, eight bytes at a time.
std::size_t SkipAscii(std::string_view bytes, std::size_t i) {
  for (std::uint64_t word; i + 8 <= bytes.size(); i += 8) {
    // Copied rather than read through a cast pointer, because the position need not be aligned for
    // a 64-bit word.
    std::memcpy(&word, bytes.data() + i, sizeof word);
    // The mask holds the top bit of each byte, so the test does not depend on the machine's byte
    // order.
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

// Past the whole characters from `i` on that are ASCII or of two bytes
// (Cyrillic, Latin accents: most of a Russian table), eight bytes at a time:
// a word is passed when each of its bytes above 0x7F is either a lead of two
// bytes (0xC2 to 0xDF) with a continuation after it, or that continuation,
// the continuation of a lead in a word's last byte coming first in the next
// word. It stops at the character that holds anything else, which
// ReadUtf8Sequence then reads: it only speeds the check, and lets no byte
// pass that the full rule refuses.
std::size_t SkipOneAndTwoByteCharacters(std::string_view bytes, std::size_t i) {
  if constexpr (scan::kWordwise) {
    using L = scan::Lanes<char>;
    const std::uint64_t high = L::Broadcast('\x80');
    // A lead in the last byte of the word before, marked as a continuation
    // in the first lane. Each word is told from the one before by this mark
    // alone, so that words are checked as fast as they load.
    std::uint64_t carried = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
      const std::uint64_t word = L::Load(bytes.data() + i);
      const std::uint64_t continuations = L::Equal(word & L::Broadcast('\xC0'), high);
      const std::uint64_t leads = L::Equal(word & L::Broadcast('\xE0'), L::Broadcast('\xC0')) &
                                  ~L::Equal(word & L::Broadcast('\xFE'), L::Broadcast('\xC0'));  // 0xC0, 0xC1: overlong
      // Little-endian: the byte after a lead is the next lane up.
      if ((leads | continuations) != (word & high) || ((leads << 8) | carried) != continuations) break;
      carried = (leads >> 63) << 7;
    }
    if (carried != 0) --i;  // back to the lead whose continuation was not passed
  }
  return i;
}

// Writes at most one code unit per byte and returns the end of what it wrote;
// without kWrite it only checks.
template <bool kWrite>
char16_t* DecodeUtf8Into(std::string_view bytes, std::size_t base, char16_t* out) {
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    if constexpr (!kWrite) {
      i = SkipOneAndTwoByteCharacters(bytes, i);
      if (i == size) break;
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      // Digits, addresses and separators come in runs: eight ASCII bytes at a time.
      for (std::uint64_t word; i + 8 <= size; i += 8) {
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if ((word & 0x8080808080808080ull) != 0) break;
        if constexpr (kWrite) {
          for (std::size_t k = 0; k < 8; ++k) out[k] = static_cast<unsigned char>(bytes[i + k]);
          out += 8;
        }
      }
      if (i < size && static_cast<unsigned char>(bytes[i]) < 0x80) {
        if constexpr (kWrite) *out++ = static_cast<unsigned char>(bytes[i]);
        ++i;
      }
      continue;
    }
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < size) {
      // Cyrillic letters, the usual two-byte characters, take the short way.
      const auto next = static_cast<unsigned char>(bytes[i + 1]);
      if ((next & 0xC0) == 0x80) {
        if constexpr (kWrite) *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (next & 0x3F));
        i += 2;
        continue;
      }
    }
    const Utf8Sequence sequence = ReadUtf8Sequence(bytes, i);
    if (sequence.length == 0) {
      throw DecodeError(Encoding::Utf8, base + sequence.faultAt,
                        "byte " + HexByte(static_cast<unsigned char>(bytes[sequence.faultAt])) + " " + sequence.fault);
    }
    if constexpr (kWrite) {
      const char32_t cp = sequence.cp;
      if (cp >= 0x10000) {
        *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        *out++ = static_cast<char16_t>(cp);
      }
    }
    i += sequence.length;
  }
  return out;
}

// Goes on after a fault, unlike the decoder, by stepping over one byte. ASCII is counted in
// neither total. E2 82 41 counts two invalid bytes, as 82 is then tried as a lead and refused too.
Utf8Census CountUtf8Part(std::string_view bytes) {
  Utf8Census census;
  for (std::size_t i = SkipAscii(bytes, 0); i < bytes.size(); i = SkipAscii(bytes, i)) {
    const std::size_t length = ReadUtf8Sequence(bytes, i).length;
    if (length > 0) {
      census.valid += length;
      i += length;
    } else {
      ++census.invalid;
      ++i;
    }
  }
  return census;
}

// Never more code units than bytes: decode into place, then cut to size.
void DecodeUtf8(std::string_view bytes, std::size_t base, Text& text) {
  // If decoding throws, the text keeps this size and holds only part of the result, so the caller
  // must not use it.
  text.resize(bytes.size());
  char16_t* const end = DecodeUtf8Into<true>(bytes, base, text.data());
  text.resize(static_cast<std::size_t>(end - text.data()));
}

// A large input is read in parts on all cores. Each part but the first
// starts just after a line feed, which is never inside a character.
std::vector<std::size_t> PartsAfterLineFeeds(std::string_view bytes) {
  constexpr std::size_t kPartMinimum = std::size_t{1} << 22;
  const std::size_t parts =
      std::clamp<std::size_t>(bytes.size() / kPartMinimum, 1, UsableCores());
  std::vector<std::size_t> cuts = {0};
  for (std::size_t k = 1; k < parts; ++k) {
    const std::size_t lineFeed = bytes.find('\n', bytes.size() / parts * k);
    cuts.push_back(lineFeed == std::string_view::npos ? bytes.size() : std::max(cuts.back(), lineFeed + 1));
  }
  cuts.push_back(bytes.size());
  return cuts;
}

// The first part that fails holds the input's first fault, reported as if
// the input had been checked in one go.
void CheckUtf8(std::string_view bytes, std::size_t base) {
  const std::vector<std::size_t> cuts = PartsAfterLineFeeds(bytes);
  auto checkPart = [&](std::size_t k) {
    DecodeUtf8Into<false>(bytes.substr(cuts[k], cuts[k + 1] - cuts[k]), base + cuts[k], nullptr);
  };
  std::vector<std::future<void>> later;
  for (std::size_t k = 1; k + 1 < cuts.size(); ++k) {
    // The jobs use checkPart, and through it cuts, by reference, so they have to finish before
    // this function returns.
    later.push_back(StartJob([&checkPart, k] { checkPart(k); }));
  }
  std::exception_ptr firstFault;
  try {
    checkPart(0);
  } catch (const DecodeError&) {
    // Kept instead of let out, because unwinding here would destroy what the other jobs may still
    // be reading.
    firstFault = std::current_exception();
  }
  for (auto& part : later) {
    try {
      part.get();
    } catch (const DecodeError&) {
      // The futures are taken in input order, so the first fault kept is the one at the lowest
      // offset, whichever job finished first.
      if (!firstFault) firstFault = std::current_exception();
    }
  }
  if (firstFault) std::rethrow_exception(firstFault);
}

// Gives, for example, "not valid UTF-8 at byte offset 12: byte 0xFF cannot start a UTF-8
// character".
std::string Describe(Encoding encoding, std::size_t offset, const std::string& problem) {
  return "not valid " + std::string(EncodingName(encoding)) + " at byte offset " + std::to_string(offset) + ": " +
         problem;
}

}  // namespace

DecodeError::DecodeError(Encoding encoding, std::size_t offset, const std::string& problem)
    : std::runtime_error(Describe(encoding, offset, problem)), encoding_(encoding), offset_(offset), problem_(problem) {}

std::optional<Encoding> ParseEncodingName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  if (lower == "utf-8" || lower == "utf8") return Encoding::Utf8;
  if (lower == "cp1251" || lower == "windows-1251") return Encoding::Cp1251;
  // Plain "utf-16" means little-endian. No name yields Utf16Be, which DetectEncoding reports on
  // finding its mark.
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
  return "?";
}

// A mark overrides the assumed encoding. The returned size tells the caller how many bytes to drop
// before decoding.
InputEncoding DetectEncoding(std::string_view bytes, Encoding assumed) {
  if (bytes.starts_with(kUtf8Mark)) return {Encoding::Utf8, kUtf8Mark.size()};
  if (bytes.starts_with(kUtf16LeMark)) return {Encoding::Utf16Le, kUtf16LeMark.size()};
  if (bytes.starts_with(kUtf16BeMark)) return {Encoding::Utf16Be, kUtf16BeMark.size()};
  return {assumed, 0};
}

Utf8Census CountUtf8(std::string_view bytes) {
  const std::vector<std::size_t> cuts = PartsAfterLineFeeds(bytes);
  const auto part = [&](std::size_t k) { return CountUtf8Part(bytes.substr(cuts[k], cuts[k + 1] - cuts[k])); };
  std::vector<std::future<Utf8Census>> later;
  for (std::size_t k = 1; k + 1 < cuts.size(); ++k) later.push_back(StartJob([&part, k] { return part(k); }));
  Utf8Census census = part(0);
  for (auto& counted : later) {
    // The sums equal a count in one go, because each cut follows a line feed and no character runs
    // across it.
    const Utf8Census more = counted.get();
    census.valid += more.valid;
    census.invalid += more.invalid;
  }
  return census;
}

// In these two a byte 0x0A is a line feed wherever it stands, so the input can be cut after one.
// In UTF-16 it may be half of another unit, such as U+040A.
bool IsByteEncoding(Encoding encoding) { return encoding == Encoding::Utf8 || encoding == Encoding::Cp1251; }

void CheckDecodable(std::string_view bytes, Encoding encoding, std::size_t base) {
  switch (encoding) {
    case Encoding::Utf8: CheckUtf8(bytes, base); return;
    case Encoding::Cp1251: return;  // every byte stands for a character
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: CheckUtf16(bytes, encoding, base); return;
  }
}

// Replaces what out held rather than adding to it, so pieces need a text each or must be joined by
// the caller.
void DecodeBytes(std::string_view bytes, Encoding encoding, std::size_t base, Text& out) {
  switch (encoding) {
    case Encoding::Utf8: DecodeUtf8(bytes, base, out); return;
    case Encoding::Cp1251: DecodeCp1251(bytes, out); return;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: DecodeUtf16(bytes, encoding, base, out); return;
  }
}

namespace {

// The UTF-8 of each cp1251 byte above 0x7F, padded to four bytes (written
// whole), and its length.
struct Cp1251Utf8 {
  std::array<std::array<char, 4>, 128> bytes{};
  std::array<std::uint8_t, 128> sizes{};
  constexpr Cp1251Utf8() {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      const char32_t c = Cp1251Char(static_cast<unsigned char>(b));
      sizes[b - 0x80] = static_cast<std::uint8_t>(Utf8Size(c));
      PutCodePoint(c, sizes[b - 0x80], bytes[b - 0x80].data());
    }
  }
};
constexpr Cp1251Utf8 kCp1251Utf8;

}  // namespace

std::string_view Utf8OfBytes(std::string_view bytes, Encoding encoding, std::size_t base, ByteBuffer& room) {
  if (encoding == Encoding::Utf8) {
    DecodeUtf8Into<false>(bytes, base, nullptr);
    return bytes;
  }
  // No cp1251 character takes more than three bytes of UTF-8; one byte more
  // for the last one's whole four.
  room.clear();
  char* const start = room.Extend(3 * bytes.size() + 1);
  char* out = start;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t ascii = SkipAscii(bytes, i);  // ASCII as it is, which most tables are mostly made of
    out = CopyBytes(bytes.substr(i, ascii - i), out);
    if (ascii == bytes.size()) break;
    const std::size_t k = static_cast<unsigned char>(bytes[ascii]) - 0x80;
    std::memcpy(out, kCp1251Utf8.bytes[k].data(), 4);
    out += kCp1251Utf8.sizes[k];
    i = ascii + 1;
  }
  return std::string_view(start, static_cast<std::size_t>(out - start));
}

Text DecodeInput(std::string_view bytes, Encoding assumed) {
  const InputEncoding input = DetectEncoding(bytes, assumed);
  Text text;
  // The mark's size serves as the base, so a reported offset counts from the first byte of the
  // input, mark included.
  DecodeBytes(bytes.substr(input.markSize), input.encoding, input.markSize, text);
  return text;
}

}  // namespace ap
