/*
 * Turns the bytes of an address book into rows in two passes over the same text: opening the book
 * counts the cards, then a reader made by Open walks the text again and fills in a row at a time.
 * Within a pass, physical lines are joined into content lines, each is split into name, parameters
 * and raw value, and a value is decoded only when its property is wanted. Cutting works on bytes,
 * so UTF-16 input is first turned into UTF-8. Readers hold views of the book's text, which may
 * itself be a view of the caller's bytes, so both must outlive the readers.
 */
#include "vcard_book.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "charset_names.h"
#include "conversion_stop.h"
#include "damaged_file.h"
#include "table_file.h"
#include "text_format.h"
#include "text_split.h"
#include "utf8.h"

namespace ap {

namespace {

constexpr TextView kHeader[] = {u"Имя", u"Организация", u"phone", u"email"};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// Compares without regard to ASCII case, but only `a` is lowered: `lower` must be given in lower
// case or it never matches. The sizes are compared first because std::equal reads as many
// characters of `lower` as `a` has.
bool SameWord(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() &&
         std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) { return LowerAscii(x) == y; });
}

std::string_view TrimAscii(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The pieces of `text` between the `separator`s that stand outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  // Empty pieces are kept and there is always at least one, even for empty text, so callers may
  // read the first without a check. With ';', TEL;TYPE="a;b";PREF gives three pieces, the middle
  // one with its quotes still on.
  std::vector<std::string_view> pieces;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == separator && !quoted) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// A content line: [group.]NAME;PARAM=VALUE;...:value
struct Property {
  std::string_view name;  // without its group
  std::vector<std::string_view> types;
  bool quotedPrintable = false, base64 = false;
  std::optional<Encoding> charset;
  std::string_view value;
};

// Where the name and parameters end: at the first ':' outside quotes.
std::size_t ValueColon(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

// The result's views point into `line`, so it must be used before that buffer is refilled. A line
// without a colon outside quotes, a blank one included, is no property. The value stays raw here:
// its decoding depends on the parameters.
std::optional<Property> ParseProperty(std::string_view line) {
  const std::size_t colon = ValueColon(line);
  if (colon == std::string_view::npos) return std::nullopt;
  Property property;
  property.value = line.substr(colon + 1);
  const std::vector<std::string_view> parts = SplitOutsideQuotes(line.substr(0, colon), ';');
  property.name = TrimAscii(parts[0]);
  // A group is cut off at the last dot: item1.TEL is handled as TEL.
  if (const std::size_t dot = property.name.rfind('.'); dot != std::string_view::npos) property.name.remove_prefix(dot + 1);
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const std::string_view parameter = TrimAscii(parts[k]);
    const std::size_t equals = parameter.find('=');
    // A parameter without '=' is taken as a type, as vCard 2.1 writes it: TEL;CELL means the same
    // as TEL;TYPE=CELL.
    const std::string_view key = equals == std::string_view::npos ? std::string_view("type") : TrimAscii(parameter.substr(0, equals));
    std::string_view value = equals == std::string_view::npos ? parameter : TrimAscii(parameter.substr(equals + 1));
    // The size test keeps a value that is a single quote character from counting as both its
    // opening and closing quote.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // A bare QUOTED-PRINTABLE or BASE64 has just been given the key "type", so those two words are
    // recognised under that key too. The short form "b" counts only under an explicit ENCODING.
    const bool isEncoding = SameWord(key, "encoding") || (SameWord(key, "type") && (SameWord(value, "quoted-printable") || SameWord(value, "base64")));
    if (isEncoding) {
      property.quotedPrintable |= SameWord(value, "quoted-printable");
      property.base64 |= SameWord(value, "base64") || SameWord(value, "b");
    } else if (SameWord(key, "charset")) {
      property.charset = EncodingOfCharset(value);
    } else if (SameWord(key, "type")) {
      for (const std::string_view type : SplitOutsideQuotes(value, ',')) property.types.push_back(TrimAscii(type));
    }
  }
  return property;
}

// Gives bytes, not characters: =D0=98 becomes the two bytes D0 98, which are one letter in UTF-8,
// so the charset can be applied only afterwards. An '=' without two hex digits after it is kept as
// it stands.
std::string DecodeQuotedPrintable(std::string_view value) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '=' && i + 2 < value.size() + 0 && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
      bytes += static_cast<char>(hex(value[i + 1]) << 4 | hex(value[i + 2]));
      i += 2;
    } else {
      bytes += value[i];
    }
  }
  return bytes;
}

// \n and \N are line breaks; \\ \, \; and \: the character itself.
Text Unescape(TextView value) {
  Text text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash that ends the value has nothing to escape and is kept.
    if (value[i] == u'\\' && i + 1 < value.size()) {
      const char16_t next = value[++i];
      text += next == u'n' || next == u'N' ? kLf : next;
    } else {
      text += value[i];
    }
  }
  return text;
}

// Components separated by ';' that no backslash escapes.
std::vector<TextView> Components(TextView value) {
  std::vector<TextView> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // Steps over the escaped character but leaves the backslash in the piece, so this must run
    // before Unescape: a\;b;c gives a\;b and c, and only then does the first become a;b.
    // Unescaping first would make both semicolons look like separators.
    if (value[i] == u'\\') {
      ++i;
    } else if (value[i] == u';') {
      components.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  components.push_back(value.substr(start));
  return components;
}

struct Card {
  Text name, structuredName, organisation;
  StringList phones, emails;
  std::uint64_t leftOut = 0;  // faxes and pagers
};

class VCardRows : public SheetRows {
 public:
  // Keeps a view of `text`, which must outlive this reader.
  VCardRows(std::string_view text, Encoding encoding, bool unicode) : text_(text), encoding_(encoding), unicode_(unicode) {}

  // How many cards the text holds, read as Next() reads them.
  std::uint64_t CountCards(const std::atomic<bool>* stop) {
    // Counting skips Take, so no value is decoded. It also uses up the reader: the position ends
    // at the end of the text and the flag stays set, so rows must come from another instance.
    counting_ = true;
    while (ReadCard()) {
      ThrowIfStopped(stop);
    }
    return cards_;
  }

  // In bytes of the text, the same unit as the row positions, which are the offsets just past each
  // card.
  std::uint64_t total() const override { return text_.size(); }

  bool Next(CellRow& row) override {
    row.notes.clear();
    if (!headerGiven_) {
      headerGiven_ = true;
      row.number = 1;
      row.position = 0;
      row.cells.assign(std::begin(kHeader), std::end(kHeader));
      return true;
    }
    while (ReadCard()) {
      Fill(row);
      row.position = at_;
      // A card with neither cells nor notes gives no row, yet it has been counted, so the next
      // row's number skips over it. A card with nothing but a fax still gives a row, for the sake
      // of its note.
      if (!row.cells.empty() || !row.notes.empty()) return true;
    }
    return false;
  }

 private:
  // The next card, up to its END:VCARD (or the end of the file); false when none is left.
  bool ReadCard() {
    card_ = Card{};
    std::size_t depth = 0;  // of BEGIN:VCARD: cards inside cards (2.1's AGENT) are no part of it
    std::string line;
    while (ReadLine(line)) {
      const std::optional<Property> property = ParseProperty(line);
      if (!property) continue;
      const std::string_view value = TrimAscii(property->value);
      if (SameWord(property->name, "begin") && SameWord(value, "vcard")) {
        if (depth++ == 0) ++cards_;
        continue;
      }
      // Skips what stands between cards; it also keeps a stray END:VCARD from taking the depth
      // below zero.
      if (depth == 0) continue;
      if (SameWord(property->name, "end") && SameWord(value, "vcard")) {
        if (--depth == 0) return true;
        continue;
      }
      // With a card nested in another, the depth goes 1, 2, 1, 0: the inner card's properties
      // arrive at depth 2 and are passed over, and the inner END does not finish the outer card.
      if (depth == 1 && !counting_) Take(*property);
    }
    // A card still open at the end of the text is given as it is. The next call then reads no line
    // and returns false.
    return depth > 0;
  }

  // One content line with its folded continuations, and for quoted-printable
  // values their soft line breaks ('=' at a line's end) joined.
  bool ReadLine(std::string& line) {
    line.clear();
    if (at_ >= text_.size()) return false;
    AppendPhysicalLine(line);
    std::optional<bool> quotedPrintable;  // told once, when a line first ends with '='
    const auto softBreak = [&] {
      // An '=' at a line's end is also how base64 padding looks, so the line's parameters decide
      // whether it is a soft break. The answer is kept, which saves parsing a long value again at
      // each of its lines.
      if (line.empty() || line.back() != '=' || at_ >= text_.size()) return false;
      if (!quotedPrintable) quotedPrintable = IsQuotedPrintable(line);
      return *quotedPrintable;
    };
    for (;;) {
      if (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) {
        ++at_;
        AppendPhysicalLine(line);
      } else if (softBreak()) {
        line.pop_back();
        AppendPhysicalLine(line);
      } else {
        return true;
      }
    }
  }

  void AppendPhysicalLine(std::string& line) {
    // Without a further break find_first_of gives npos, which the minimum turns into the end of
    // the text.
    const std::size_t end = std::min(text_.find_first_of("\r\n", at_), text_.size());
    line.append(text_.substr(at_, end - at_));
    at_ = end;
    if (at_ < text_.size() && text_[at_] == '\r') ++at_;
    if (at_ < text_.size() && text_[at_] == '\n') ++at_;
  }

  static bool IsQuotedPrintable(std::string_view line) {
    const std::optional<Property> property = ParseProperty(line);
    return property && property->quotedPrintable;
  }

  Text Decode(const Property& property) const {
    // Declared outside the branch because `bytes` may point into it until the decoding below is
    // done.
    std::string decodedBytes;
    std::string_view bytes = property.value;
    if (property.quotedPrintable) {
      decodedBytes = DecodeQuotedPrintable(bytes);
      bytes = decodedBytes;
    }
    // Text read from UTF-16 is UTF-8 here whatever a CHARSET said, but bytes
    // of quoted-printable are in the CHARSET's encoding.
    Encoding encoding = encoding_;
    if (property.charset && IsByteEncoding(*property.charset) && (!unicode_ || property.quotedPrintable)) {
      encoding = *property.charset;
    }
    Text text;
    try {
      DecodeBytes(bytes, encoding, 0, text);
    } catch (const DecodeError&) {
      DecodeBytes(bytes, Encoding::Cp1251, 0, text);  // what else could they be
    }
    LineBreaksAsLf(text);  // a break inside a value
    return text;
  }

  void Take(const Property& property) {
    // Binary values, such as an embedded photo, hold no text for the table.
    if (property.base64) return;
    const std::string_view name = property.name;
    if (SameWord(name, "fn")) {
      // Trim's view points into the temporary that Unescape returns, so it is copied into a Text
      // within the same expression. A later FN replaces an earlier one, while phones and addresses
      // accumulate.
      card_.name = Text(Trim(Unescape(Decode(property))));
    } else if (SameWord(name, "n")) {
      const Text value = Decode(property);
      Text joined;
      const std::vector<TextView> parts = Components(value);
      // Family, given and additional names; prefixes and suffixes are left out.
      for (std::size_t k = 0; k < std::min<std::size_t>(parts.size(), 3); ++k) {
        Text part = Unescape(parts[k]);
        std::replace(part.begin(), part.end(), u',', u' ');  // several names of a kind
        part = Text(Trim(part));
        if (part.empty()) continue;
        if (!joined.empty()) joined += u' ';
        joined += part;
      }
      card_.structuredName = std::move(joined);
    } else if (SameWord(name, "org")) {
      const Text value = Decode(property);
      Text joined;
      for (const TextView part : Components(value)) {
        const Text escaped = Unescape(part);
        const TextView unit = Trim(escaped);
        if (unit.empty()) continue;
        if (!joined.empty()) joined += u", ";
        joined += unit;
      }
      card_.organisation = std::move(joined);
    } else if (SameWord(name, "tel")) {
      const Text value = Unescape(Decode(property));
      Text number(Trim(value));
      // A tel: URI (4.0) without its parameters, ;ext= among them.
      if (number.size() >= 4 && LowerLatin(number[0]) == u't' && LowerLatin(number[1]) == u'e' &&
          LowerLatin(number[2]) == u'l' && number[3] == u':') {
        // For tel:+1555;ext=5 the semicolon is at 9, so 9 - 4 = 5 units are taken from position 4,
        // giving +1555. The first four units are known to be "tel:", so a semicolon found cannot
        // lie before position 4.
        number = Text(Trim(TextView(number).substr(4, number.find(u';') == Text::npos ? Text::npos : number.find(u';') - 4)));
      }
      // Empty numbers leave before the fax test, so they are not counted in the note either.
      if (number.empty()) return;
      const bool faxOrPager = std::any_of(property.types.begin(), property.types.end(), [](std::string_view type) {
        return SameWord(type, "fax") || SameWord(type, "pager");
      });
      if (faxOrPager) {
        ++card_.leftOut;
      } else {
        card_.phones.push_back(std::move(number));
      }
    } else if (SameWord(name, "email")) {
      const Text value = Unescape(Decode(property));
      Text address(Trim(value));
      if (!address.empty()) card_.emails.push_back(std::move(address));
    }
  }

  void Fill(CellRow& row) {
    // The header is row 1, so the first card is row 2. The messages below use the card's own
    // number, one less.
    row.number = cards_ + 1;
    cells_[0] = card_.name.empty() ? card_.structuredName : card_.name;
    cells_[1] = card_.organisation;
    cells_[2] = Joined(card_.phones);
    cells_[3] = Joined(card_.emails);
    // Checked after joining, so many short phones or addresses in one cell count together towards
    // the limit.
    for (const Text& cell : cells_) {
      if (cell.size() > kMaxCellUnits) throw Damaged(Concat(u"карточка ", cards_, u": значение длиннее 1048576 знаков"));
    }
    // Only trailing empty cells are dropped, so the others keep their columns: a card with just a
    // phone gives two empty cells and the phone, three in all.
    std::size_t count = 4;
    while (count > 0 && cells_[count - 1].empty()) --count;
    row.cells.assign(cells_, cells_ + count);
    if (card_.leftOut > 0) row.notes.push_back(Concat(u"Карточка ", cards_, u": факс и пейджер не использованы: ", card_.leftOut));
  }

  static Text Joined(const StringList& values) {
    Text joined;
    for (const Text& value : values) {
      if (!joined.empty()) joined += kLf;
      joined += value;
    }
    return joined;
  }

  std::string_view text_;
  Encoding encoding_;
  bool unicode_;  // the file was UTF-16, here as UTF-8
  std::size_t at_ = 0;
  bool headerGiven_ = false, counting_ = false;
  std::uint64_t cards_ = 0;  // read so far
  Card card_;
  // The cells of a given row refer to this storage, so they hold only until the next card is
  // filled in.
  Text cells_[4];
};

class VCardBook : public Workbook {
 public:
  VCardBook(std::string_view bytes, std::optional<Encoding> encoding, const std::atomic<bool>* stop) {
    const InputEncoding input = DetectTextEncoding(bytes, encoding);
    encoding_ = input.encoding;
    text_ = bytes.substr(input.markSize);
    if (!IsByteEncoding(input.encoding)) {
      Text decoded;
      DecodeBytes(text_, input.encoding, input.markSize, decoded);  // checked by DetectTextEncoding
      utf8_ = ToUtf8(decoded);
      // From here the text is a view of this object's own string, so a copied or moved book would
      // not have a valid view of its own.
      text_ = utf8_;
    }
    // A throwaway reader does the counting, so Open starts afresh. The encoding passed here has no
    // effect, as counting decodes nothing.
    cards_ = VCardRows(text_, Encoding::Utf8, true).CountCards(stop);
  }

  FileKind kind() const override { return FileKind::VCard; }
  const std::vector<SheetInfo>& sheets() const override { return sheets_; }
  Encoding encoding() const override { return encoding_; }
  std::uint64_t cards() const override { return cards_; }
  std::unique_ptr<SheetRows> Open(std::size_t sheet) const override {
    if (sheet != 0) throw std::out_of_range("an address book has one sheet");
    // `encoding_` stays the file's own for encoding() to report, while the reader is told what the
    // text is now: UTF-8 if it was converted.
    const bool unicode = !IsByteEncoding(encoding_);
    return std::make_unique<VCardRows>(text_, unicode ? Encoding::Utf8 : encoding_, unicode);
  }

 private:
  std::string_view text_;
  std::string utf8_;
  Encoding encoding_ = Encoding::Utf8;
  std::uint64_t cards_ = 0;
  std::vector<SheetInfo> sheets_{{u"vCard", true}};
};

}  // namespace

std::unique_ptr<Workbook> OpenVCardBook(std::string_view bytes, std::optional<Encoding> encoding,
                                        const std::atomic<bool>* stop) {
  return std::make_unique<VCardBook>(bytes, encoding, stop);
}

}  // namespace ap
