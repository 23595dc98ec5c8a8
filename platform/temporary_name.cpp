/*
 * Writes and reads back the names of temporary files, so that a name found in a folder tells which
 * system, computer and process wrote it. Formatting escapes the two text parts, which leaves "-"
 * free to separate the four parts; parsing strips prefix and suffix, splits at "-" and then
 * decodes each part. One part that fails refuses the whole name, so no partly filled result comes
 * back.
 */
#include "temporary_name.h"

#include <charconv>
#include <vector>

namespace ap::platform {

namespace {

constexpr std::string_view kSuffix = ".tmp";

#ifdef _WIN32
constexpr std::string_view kThisSystem = "win";
#else
constexpr std::string_view kThisSystem = "posix";
#endif

bool KeptAsItIs(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Every name maps to a different text, and none holds "-", the parts' separator.
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (KeptAsItIs(c)) {
      out += c;
    } else {
      const auto byte = static_cast<unsigned char>(c);
      // The two halves of the byte: "-" is 0x2D, so it becomes %2D.
      out += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (KeptAsItIs(text[i])) {
      out += text[i];
      continue;
    }
    unsigned byte = 0;
    // Two digits must follow and both must be read: "%2" at the end and "%G0" are refused.
    if (text[i] != '%' || i + 2 >= text.size() ||
        std::from_chars(text.data() + i + 1, text.data() + i + 3, byte, 16).ptr != text.data() + i + 3) {
      return std::nullopt;
    }
    out += static_cast<char>(byte);
    i += 2;
  }
  return out;
}

template <typename Number>
std::optional<Number> Decimal(std::string_view text) {
  Number value = 0;
  // Ten digits are enough for 4294967295; the check of the error below refuses 4294967296, that of
  // the end a tail as in "12x".
  if (text.empty() || text.size() > 10) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    // With no separator left the count is too large, and substr cuts it to the rest. "a--b" gives
    // an empty middle part.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

TemporaryName ThisProcessTemporaryName() {
  return {std::string(kThisSystem), ThisComputerName(), ThisProcessId(), 0};
}

std::string FormatTemporaryName(const TemporaryName& name) {
  return std::string(kTemporaryNamePrefix) + Escaped(name.system) + "-" + Escaped(name.computer) + "-" +
         std::to_string(name.process) + "-" + std::to_string(name.attempt) + std::string(kSuffix);
}

std::optional<TemporaryName> ParseTemporaryName(std::string_view fileName) {
  // The prefix holds no "." and the suffix starts with one, so the two cannot overlap and both
  // cuts below stay in range.
  if (!fileName.starts_with(kTemporaryNamePrefix) || !fileName.ends_with(kSuffix)) return std::nullopt;
  fileName.remove_prefix(kTemporaryNamePrefix.size());
  fileName.remove_suffix(kSuffix.size());
  const std::vector<std::string_view> parts = Split(fileName, '-');
  if (parts.size() != 4) return std::nullopt;
  const auto system = Unescaped(parts[0]);
  const auto computer = Unescaped(parts[1]);
  const auto process = Decimal<ProcessId>(parts[2]);
  const auto attempt = Decimal<std::uint32_t>(parts[3]);
  if (!system || !computer || !process || !attempt) return std::nullopt;
  return TemporaryName{*system, *computer, *process, *attempt};
}

}  // namespace ap::platform
