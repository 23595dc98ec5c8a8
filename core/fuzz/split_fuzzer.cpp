// SplitLines, SplitFields and ReadInputAreaText on any text.
#include "core/text_split.h"
#include "core/tests/support/list_conversion.h"
#include "fuzz_input.h"

using namespace ap;

namespace {

// The text cut at every delimiter, as if quotes were ordinary characters.
StringList FieldsIgnoringQuotes(TextView text, char16_t delimiter) {
  text = BeforeFirstNul(text);
  StringList fields;
  if (text.empty()) return fields;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(delimiter, start);
    fields.emplace_back(text.substr(start, end - start));
    if (end == TextView::npos) return fields;
    start = end + 1;
  }
}

// True when some field of the quote-blind cut begins with a quote whose
// closing quote (the first one not doubled) is followed by the delimiter or
// the end of the text.
bool HasCleanQuotedField(TextView text, char16_t delimiter) {
  text = BeforeFirstNul(text);
  for (std::size_t start = 0; start < text.size();) {
    if (text[start] == kQuote) {
      for (std::size_t i = start + 1; i < text.size(); ++i) {
        if (text[i] != kQuote) continue;
        if (i + 1 < text.size() && text[i + 1] == kQuote) {
          ++i;
          continue;
        }
        if (i + 1 == text.size() || text[i + 1] == delimiter) return true;
        break;
      }
    }
    const std::size_t end = text.find(delimiter, start);
    if (end == TextView::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = fuzz::TextFromBytes(data, size);
  StringList lines = SplitLines(text);

  for (const Text& line : lines) {
    fuzz::Require(line.find_first_of(std::u16string_view(u"\r\n\0", 3)) == Text::npos);
    for (const char16_t delimiter : {kTab, kComma}) {
      const StringList fields = SplitFields(line, delimiter);
      for (const Text& field : fields) fuzz::Require(field.size() <= line.size());
      // Quotes matter only where a quoted field closes cleanly; elsewhere they
      // are content, and a line with k delimiters has k + 1 fields.
      if (!HasCleanQuotedField(line, delimiter)) fuzz::Require(fields == FieldsIgnoringQuotes(line, delimiter));
    }
  }

  // A NUL ends a text for the field splitter as it does for the line reader.
  for (const char16_t delimiter : {kTab, kComma, kQuote}) {
    fuzz::Require(SplitFields(text, delimiter) == SplitFields(BeforeFirstNul(text), delimiter));
  }
  // The input area's lines come back from its text: all of them, but an empty last one.
  const Text joined = testing::ReadInputAreaText(lines);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  fuzz::Require(SplitLines(joined) == lines);
  return 0;
}
