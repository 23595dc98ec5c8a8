#include "charset_names.h"

#include <array>
#include <string>

namespace ap {

std::optional<Encoding> EncodingOfCharset(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    Encoding encoding;
  } kNames[] = {
      {"utf-8", Encoding::Utf8},       {"utf8", Encoding::Utf8},          {"windows-1251", Encoding::Cp1251},
      {"cp1251", Encoding::Cp1251},    {"cp-1251", Encoding::Cp1251},     {"x-cp1251", Encoding::Cp1251},
      {"win-1251", Encoding::Cp1251},  {"utf-16", Encoding::Utf16Le},     {"utf-16le", Encoding::Utf16Le},
      {"utf-16be", Encoding::Utf16Be},
  };
  std::string lowered;
  for (const char c : name) {
    if (c != ' ' && c != '\t') lowered += c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  }
  for (const auto& known : kNames) {
    if (known.name == lowered) return known.encoding;
  }
  return std::nullopt;
}

}  // namespace ap
