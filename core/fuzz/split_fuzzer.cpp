// SplitLines, SplitFields and ReadInputAreaText on any text.
#include "core/text_split.h"
#include "fuzz_input.h"

using namespace ap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text text = fuzz::TextFromBytes(data, size);
  StringList lines = SplitLines(text);

  for (const Text& line : lines) {
    fuzz::Require(line.find_first_of(std::u16string_view(u"\r\n\0", 3)) == Text::npos);
    // A line without quotes and with k tabs has k + 1 cells.
    const StringList cells = SplitFields(line, kTab);
    if (!line.empty() && line.find(kQuote) == Text::npos) {
      fuzz::Require(cells.size() == static_cast<std::size_t>(std::count(line.begin(), line.end(), kTab)) + 1);
    }
    for (const char16_t delimiter : {kTab, kComma}) {
      for (const Text& field : SplitFields(line, delimiter)) fuzz::Require(field.size() <= line.size());
    }
  }

  // A NUL ends a text for the field splitter as it does for the line reader.
  for (const char16_t delimiter : {kTab, kComma, kQuote}) {
    fuzz::Require(SplitFields(text, delimiter) == SplitFields(BeforeFirstNul(text), delimiter));
  }
  // The input area's lines come back from its text: all of them, but an empty last one.
  const Text joined = ReadInputAreaText(lines);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  fuzz::Require(SplitLines(joined) == lines);
  return 0;
}
