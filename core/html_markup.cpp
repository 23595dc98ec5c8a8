/*
 * Splits HTML text into runs of characters and tags without building a tree, and decodes what it
 * hands out only on request. HtmlScanner::Next moves one position forward through the text; its
 * pieces are views into that text, which must outlive them. A caller takes a tag's raw attribute
 * stretch to HtmlAttribute and a span's value on to HtmlNumber, and passes character runs to
 * AppendHtmlText, which resolves references through ReadReference. Malformed input raises no error
 * here: it is kept as text, or read up to the end of the text.
 */
#include "html_markup.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "html_entities.h"

namespace ap {

namespace {

constexpr std::size_t kNone = TextView::npos;

// Elements whose content is no markup: it runs to their end tag.
constexpr std::array<std::u16string_view, 8> kRawTextElements = {
    u"script", u"style", u"title", u"textarea", u"xmp", u"iframe", u"noembed", u"noframes"};

// Where HTML's characters 0x80 to 0x9F, given as numbers, stand for what
// Windows-1252 puts there (browsers read &#150; as an en dash).
constexpr std::array<char16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Named references that browsers take without their ';', as old pages write them.
constexpr std::array<std::u16string_view, 7> kBareReferences = {u"amp", u"lt", u"gt", u"quot", u"nbsp", u"copy", u"reg"};

bool IsBlank(char16_t c) { return c == u' ' || c == kTab || c == kLf || c == kCr || c == u'\f'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAlphanumeric(char16_t c) { return IsLetter(c) || (c >= u'0' && c <= u'9'); }

// The first `what` (ASCII lower case, starting with '<') at or after `from`,
// in any letter case.
std::size_t FindIgnoringCase(TextView text, std::size_t from, std::u16string_view what) {
  for (std::size_t at = text.find(what.front(), from); at != kNone; at = text.find(what.front(), at + 1)) {
    if (SameHtmlName(text.substr(at, what.size()), what)) return at;
  }
  return kNone;
}

// Zero, surrogates and values past U+10FFFF become U+FFFD, so no reference can put half a
// surrogate pair into the text. Above U+FFFF two units are written: 0x1F600 leaves 0xF600 after
// the subtraction, giving 0xD83D and 0xDE00.
void AppendCodePoint(char32_t cp, Text& out) {
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp >= 0x80 && cp <= 0x9F) cp = kWindows1252[cp - 0x80];
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
}

// A reference at `at` (on its '&'): appends what it stands for and returns
// where it ends, or returns `at` when it is none.
std::size_t ReadReference(TextView raw, std::size_t at, Text& out) {
  std::size_t i = at + 1;
  if (i < raw.size() && raw[i] == u'#') {
    const bool hex = i + 1 < raw.size() && (raw[i + 1] == u'x' || raw[i + 1] == u'X');
    i += hex ? 2 : 1;
    const std::size_t digits = i;
    char32_t cp = 0;
    for (; i < raw.size(); ++i) {
      const char16_t c = raw[i];
      int digit = c >= u'0' && c <= u'9' ? c - u'0' : -1;
      if (hex && digit < 0 && IsLetter(c) && LowerLatin(c) <= u'f') digit = LowerLatin(c) - u'a' + 10;
      if (digit < 0) break;
      // Once past 0x10FFFF the value stays put, so a long run of digits cannot wrap round to a
      // valid character; the remaining digits are still consumed.
      cp = cp > 0x10FFFF ? cp : cp * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    // "&#;" and "&#x;" have no digits and stay text.
    if (i == digits) return at;
    AppendCodePoint(cp, out);
    return i < raw.size() && raw[i] == u';' ? i + 1 : i;
  }
  while (i < raw.size() && IsAlphanumeric(raw[i]) && i - at <= 32) ++i;
  // The loop stops after 32 characters, which bounds the work on a long word after an '&'.
  const TextView name = raw.substr(at + 1, i - at - 1);
  if (name.empty()) return at;
  const bool closed = i < raw.size() && raw[i] == u';';
  if (!closed && std::find(kBareReferences.begin(), kBareReferences.end(), name) == kBareReferences.end()) return at;
  const std::optional<char32_t> cp = NamedCharacter(name);
  if (!cp) return at;
  AppendCodePoint(*cp, out);
  return closed ? i + 1 : i;
}

}  // namespace

bool SameHtmlName(TextView name, std::u16string_view lower) { return SameIgnoringLatinCase(name, lower); }

HtmlScanner::Piece HtmlScanner::Next() {
  while (at_ < text_.size()) {
    if (!rawTextEnd_.empty()) {
      // The content of <script> and the like is passed over up to its end tag.
      Text closer = u"</";
      closer += rawTextEnd_;
      for (char16_t& c : closer) c = LowerLatin(c);
      const std::size_t end = FindIgnoringCase(text_, at_, closer);
      // Cleared before the loop goes on, so that the end tag itself is read next as an ordinary
      // tag. When no end tag follows, the rest of the text is passed over.
      rawTextEnd_ = {};
      at_ = end == kNone ? text_.size() : end;
      continue;
    }
    const std::size_t start = at_;
    if (text_[at_] != u'<') {
      at_ = std::min(text_.find(u'<', at_), text_.size());
      piece_ = text_.substr(start, at_ - start);
      return Piece::Characters;
    }
    const TextView rest = text_.substr(at_);
    if (rest.starts_with(u"<!--")) {
      // The search starts at the opening dashes, so "<!-->" is already a complete comment.
      const std::size_t end = text_.find(u"-->", at_ + 2);
      at_ = end == kNone ? text_.size() : end + 3;
      continue;
    }
    if (rest.starts_with(u"<!") || rest.starts_with(u"<?")) {
      const std::size_t end = text_.find(u'>', at_);
      at_ = end == kNone ? text_.size() : end + 1;
      continue;
    }
    const bool end = rest.size() > 1 && rest[1] == u'/';
    const std::size_t nameStart = at_ + (end ? 2 : 1);
    if (nameStart >= text_.size() || !IsLetter(text_[nameStart])) {
      // A '<' that opens no tag is text.
      at_ = std::min(text_.find(u'<', at_ + 1), text_.size());
      piece_ = text_.substr(start, at_ - start);
      return Piece::Characters;
    }
    std::size_t i = nameStart;
    while (i < text_.size() && !IsBlank(text_[i]) && text_[i] != u'/' && text_[i] != u'>') ++i;
    tag_.end = end;
    tag_.name = text_.substr(nameStart, i - nameStart);
    const std::size_t attributes = i;
    // To the '>' that is outside a quoted attribute value.
    char16_t quote = 0;
    // A quote opens a value only straight after '=', blanks aside. The '>' in title="a>b"
    // therefore does not end the tag, while a stray apostrophe elsewhere cannot swallow the markup
    // after it.
    bool afterEquals = false;
    for (; i < text_.size(); ++i) {
      const char16_t c = text_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == u'>') {
        break;
      } else if ((c == u'"' || c == u'\'') && afterEquals) {
        quote = c;
      }
      if (quote == 0 && !IsBlank(c)) afterEquals = c == u'=';
    }
    tag_.attributes = text_.substr(attributes, i - attributes);
    // A tag cut off by the end of the text is still returned, with everything left as its
    // attributes.
    at_ = i < text_.size() ? i + 1 : text_.size();
    if (!end) {
      for (const std::u16string_view raw : kRawTextElements) {
        if (SameHtmlName(tag_.name, raw)) rawTextEnd_ = raw;
      }
    }
    return Piece::Tag;
  }
  return Piece::End;
}

// Walks the attributes from the left and returns the first match. An attribute without a value
// gives an empty view, which differs from the nullopt of an absent one.
std::optional<TextView> HtmlAttribute(TextView attributes, std::u16string_view lower) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < attributes.size() && (IsBlank(attributes[i]) || attributes[i] == u'/')) ++i;
  };
  while (true) {
    skipBlanks();
    if (i >= attributes.size()) return std::nullopt;
    const std::size_t nameStart = i;
    while (i < attributes.size() && !IsBlank(attributes[i]) && attributes[i] != u'=' && attributes[i] != u'/') ++i;
    // Taking '=' as a name of its own keeps what follows: in "= colspan=2" the colspan would
    // otherwise be read as the value of a nameless attribute.
    if (i == nameStart) ++i;  // a stray '=': passed over
    const TextView name = attributes.substr(nameStart, i - nameStart);
    while (i < attributes.size() && IsBlank(attributes[i])) ++i;
    TextView value;
    if (i < attributes.size() && attributes[i] == u'=') {
      ++i;
      while (i < attributes.size() && IsBlank(attributes[i])) ++i;
      if (i < attributes.size() && (attributes[i] == u'"' || attributes[i] == u'\'')) {
        const char16_t quote = attributes[i++];
        const std::size_t close = std::min(attributes.find(quote, i), attributes.size());
        value = attributes.substr(i, close - i);
        // After an unclosed quote this is one past the end, so i must be compared with the size
        // before it is used.
        i = close + 1;
      } else {
        const std::size_t valueStart = i;
        while (i < attributes.size() && !IsBlank(attributes[i])) ++i;
        value = attributes.substr(valueStart, i - valueStart);
      }
    }
    if (SameHtmlName(name, lower)) return value;
  }
}

// Appends to `out` without clearing it. An '&' that begins no reference is copied and reading
// resumes right after it, so "&&amp;" gives "&&".
void AppendHtmlText(TextView raw, Text& out) {
  for (std::size_t i = 0; i < raw.size();) {
    const std::size_t amp = raw.find(u'&', i);
    if (amp == kNone) {
      out.append(raw.substr(i));
      return;
    }
    out.append(raw.substr(i, amp - i));
    const std::size_t end = ReadReference(raw, amp, out);
    if (end == amp) {
      out += u'&';
      i = amp + 1;
    } else {
      i = end;
    }
  }
}

std::optional<std::uint64_t> HtmlNumber(TextView value) {
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  std::uint64_t number = 0;
  const std::size_t digits = i;
  for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
    // Growth stops once the number reaches a billion, so it stays below ten billion and cannot
    // overflow; larger input is not exact, which suits callers that clamp it. "12px" gives 12,
    // "-3" gives nullopt.
    if (number < 1'000'000'000) number = number * 10 + (value[i] - u'0');
  }
  if (i == digits) return std::nullopt;
  return number;
}

}  // namespace ap
