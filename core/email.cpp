#include "email.h"

#include <algorithm>

namespace ap {

namespace {

template <typename Unit>
std::basic_string_view<Unit> TrimBlanksOf(std::basic_string_view<Unit> text) {
  std::size_t begin = 0, end = text.size();
  for (std::size_t blank; begin < end && (blank = BlankAt(text, begin)) > 0;) begin += blank;
  for (std::size_t blank; end > begin && (blank = BlankBefore(text, end)) > 0;) end -= blank;
  return text.substr(begin, end - begin);
}

// What mail programs and people wrap an address in: "<a@b.ru>", "(a@b.ru)",
// "\"a@b.ru\"", a cell cut after its "<".
constexpr bool IsWrapping(char32_t c) {
  return c == u'<' || c == u'>' || c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'"' || c == u'\'';
}

template <typename Unit>
std::basic_string_view<Unit> WithoutWrapping(std::basic_string_view<Unit> value) {
  for (;;) {
    if (value.empty()) return value;
    if (IsWrapping(UnitValue(value.front()))) {
      value.remove_prefix(1);
    } else if (const std::size_t blank = BlankAt(value, 0)) {
      value.remove_prefix(blank);
    } else {
      break;
    }
  }
  for (;;) {
    if (value.empty()) return value;
    if (IsWrapping(UnitValue(value.back()))) {
      value.remove_suffix(1);
    } else if (const std::size_t blank = BlankBefore(value, value.size())) {
      value.remove_suffix(blank);
    } else {
      break;
    }
  }
  return value;
}

template <typename Unit>
std::basic_string_view<Unit> AddressOfValue(std::basic_string_view<Unit> value) {
  value = WithoutWrapping(value);
  if (const std::size_t mailto = LoweredWordAt(value, 0, u"mailto:")) value = WithoutWrapping(value.substr(mailto));
  return value;
}

template <typename Unit>
bool IsValidEmailOf(std::basic_string_view<Unit> email) {
  // One pass: exactly one "@", something before it, a dot after it, and no
  // quote, bracket, "," or ";" anywhere (what is left of a name or a list).
  // Every unit that is no ASCII character (a UTF-8 byte above 0x7F) is part
  // of a letter, digit or sign an address may hold.
  constexpr std::size_t kNone = std::basic_string_view<Unit>::npos;
  std::size_t at = kNone;
  bool dot = false;
  for (std::size_t i = 0; i < email.size(); ++i) {
    const auto c = UnitValue(email[i]);
    const bool plain = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c >= 0x80 || c == u'-' || c == u'_';
    if (plain) continue;  // most units
    if (c == u'@') {
      if (at != kNone) return false;
      at = i;
    } else if (c == u'.') {
      dot = dot || at != kNone;
    } else if ((IsWrapping(c) && c != u'\'') || c == u',' || c == u';') {
      return false;
    }
  }
  if (at == 0 || at == kNone || !dot) return false;
  return at + 1 < email.size() && email[at + 1] != '.' && email.back() != '.';
}

}  // namespace

TextView TrimBlanks(TextView text) { return TrimBlanksOf(text); }
std::string_view TrimBlanks(std::string_view text) { return TrimBlanksOf(text); }
TextView AddressOf(TextView value) { return AddressOfValue(value); }
std::string_view AddressOf(std::string_view value) { return AddressOfValue(value); }
bool IsValidEmail(TextView email) { return IsValidEmailOf(email); }
bool IsValidEmail(std::string_view email) { return IsValidEmailOf(email); }

}  // namespace ap
