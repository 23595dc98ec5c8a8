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

std::optional<std::string_view> XmlDeclaredEncoding(std::string_view declaration) {
  constexpr std::string_view kBlanks = " \t\r\n";
  std::size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  at = declaration.find_first_not_of(kBlanks, at + 8);
  if (at == std::string_view::npos || declaration[at] != '=') return std::string_view();
  at = declaration.find_first_not_of(kBlanks, at + 1);
  if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) return std::string_view();
  const std::size_t close = declaration.find(declaration[at], at + 1);
  if (close == std::string_view::npos) return std::string_view();
  return declaration.substr(at + 1, close - at - 1);
}

}  // namespace ap
