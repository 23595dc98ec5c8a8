/*
 * Checks how text is cut into lines and lines into fields, mostly from short inputs in a brace
 * notation that is expanded before use. The line tests hold SplitLines, CountLines in UTF-16 and
 * UTF-8, and the cuts made by EndOfLine to the same answer. The field tests apply the quoting
 * rules with a tab and with a comma, and use one FieldSplitter directly where its reused buffer
 * matters. The last tests join lines with ReadInputAreaText and split them again. Lines are cut
 * without regard to quotes, so a quoted line break divides its cell at this level.
 */
#include "core/text_split.h"

#include <gtest/gtest.h>

#include "notation.h"
#include "support/list_conversion.h"

namespace ap {
namespace {

using testing::Expand;
using testing::ExpandAll;

// A text and its pieces in order. The splitting tests go from text to parts; the ReadInputAreaText
// test goes the other way, with parts as the input.
struct SplitCase {
  std::u16string_view text;
  std::initializer_list<std::u16string_view> parts;
};

// CR LF together, a lone CR and a lone LF each end one line, and a break at the very end opens no
// further line. So ab{CR}{CR}{LF}cd has an empty line between two breaks, while ab{LF}{CR}cd has
// one because LF before CR is no pair.
TEST(SplitLines, FollowsTheLineBreakRules) {
  const SplitCase cases[] = {
      {u"", {}},
      {u"ab", {u"ab"}},
      {u"ab{CR}{LF}", {u"ab"}},
      {u"ab{CR}{LF}cd", {u"ab", u"cd"}},
      {u"ab{CR}cd{LF}ef", {u"ab", u"cd", u"ef"}},
      {u"ab{LF}{CR}cd", {u"ab", u"", u"cd"}},
      {u"ab{CR}{CR}{LF}cd", {u"ab", u"", u"cd"}},
      {u"ab{CR}{LF}{CR}{LF}", {u"ab", u""}},
      {u"{CR}{LF}", {u""}},
      {u"{CR}{LF}{CR}{LF}ab", {u"", u"", u"ab"}},
      {u"ab{TAB}{SP}{CR}{LF}cd", {u"ab{TAB}{SP}", u"cd"}},
      {u"ab{NUL}cd{CR}{LF}ef", {u"ab"}},
      {u"{NUL}ab", {}},
      {u"ab{LF}cd{LF}", {u"ab", u"cd"}},
      {u"ab{CR}cd{CR}", {u"ab", u"cd"}},
      // Long enough for the word-at-a-time scans.
      {u"abcdefghij{CR}{LF}klmnopqrstu{CR}vwxyz0123456{LF}{LF}789{CR}{CR}{LF}end",
       {u"abcdefghij", u"klmnopqrstu", u"vwxyz0123456", u"", u"789", u"", u"end"}},
      {u"abcdefghijklmnop{LF}qrstuvwxyz{NUL}{LF}more{LF}", {u"abcdefghijklmnop", u"qrstuvwxyz"}},
      {u"abcdefg{CR}{LF}hijklmn{CR}{LF}", {u"abcdefg", u"hijklmn"}},
  };
  for (const auto& c : cases) {
    const Text text = Expand(c.text);
    EXPECT_EQ(SplitLines(text), ExpandAll(c.parts)) << "text: " << ToUtf8(c.text);
    EXPECT_EQ(CountLines(text), c.parts.size()) << "text: " << ToUtf8(c.text);
    EXPECT_EQ(CountLines(std::string_view(ToUtf8(text))), c.parts.size()) << "as UTF-8: " << ToUtf8(c.text);

    // A text cut at any line's end reads as the same lines, piece by piece.
    const TextView whole = BeforeFirstNul(text);
    // Runs up to and including the size, so the end of the text is tried as a cut too, and an
    // empty text still gets one round.
    for (std::size_t pos = 0; pos <= whole.size(); ++pos) {
      // Moves the position on to a line's end. A cut between CR and LF would leave the LF to end a
      // line of its own: ab{CR}{LF}cd would read as ab, an empty line and cd.
      const std::size_t cut = EndOfLine(whole, pos);
      StringList pieces = SplitLines(whole.substr(0, cut));
      const StringList rest = SplitLines(whole.substr(cut));
      pieces.insert(pieces.end(), rest.begin(), rest.end());
      EXPECT_EQ(pieces, ExpandAll(c.parts)) << "text: " << ToUtf8(c.text) << ", cut at " << cut;
    }
  }
}

TEST(LineBreaksAsLf, MakesEachBreakOneLfFromWhereItIsTold) {
  // The function changes the text in place. In a{CR}{LF}b{CR}{LF} index 3 is the b, so the first
  // pair stays and only the second shrinks to LF; a start at the text's size changes nothing.
  const struct {
    std::u16string_view text;
    std::size_t from;
    std::u16string_view made;
  } cases[] = {
      {u"", 0, u""},
      {u"ab", 0, u"ab"},
      {u"a{CR}{LF}b{CR}c{LF}d", 0, u"a{LF}b{LF}c{LF}d"},
      {u"{CR}{CR}{LF}{LF}{CR}", 0, u"{LF}{LF}{LF}{LF}"},
      {u"a{CR}{LF}b{CR}{LF}", 3, u"a{CR}{LF}b{LF}"},  // the text before `from` as it was
      {u"a{CR}", 2, u"a{CR}"},
  };
  for (const auto& c : cases) {
    Text text = Expand(c.text);
    LineBreaksAsLf(text, c.from);
    EXPECT_EQ(text, Expand(c.made)) << ToUtf8(c.text) << " from " << c.from;
  }
}

// A field is quoted only if the quote is its first character and the closing one is followed by a
// separator or the end; a NUL counts as the end. Otherwise the quotes are content and separators
// divide again: {Q}a{TAB}b{Q}x{TAB}c gives {Q}a, b{Q}x and c. Doubled quotes shrink to one only
// inside a properly closed field. An empty text has no fields, but a single tab has two.
TEST(SplitFields, WithTabFollowsTheQuotingRules) {
  const SplitCase cases[] = {
      {u"", {}},
      {u"{SP}", {u"{SP}"}},
      {u"a{TAB}b", {u"a", u"b"}},
      {u"a{TAB}{TAB}b", {u"a", u"", u"b"}},
      {u"a{TAB}", {u"a", u""}},
      {u"{TAB}a", {u"", u"a"}},
      {u"{TAB}", {u"", u""}},
      {u"{TAB}{TAB}", {u"", u"", u""}},
      {u"{TAB}{TAB}{TAB}", {u"", u"", u"", u""}},
      {u"{SP}a{SP}{TAB}b{SP}", {u"{SP}a{SP}", u"b{SP}"}},
      {u"{Q}a{TAB}b{Q}{TAB}c", {u"a{TAB}b", u"c"}},
      {u"{Q}a{Q}{Q}b{Q}", {u"a{Q}b"}},
      {u"{Q}{Q}", {u""}},
      {u"{Q}{Q}{TAB}x", {u"", u"x"}},
      {u"{Q}{Q}{Q}{Q}", {u"{Q}"}},
      {u"{Q}ab{Q}cd{TAB}x", {u"{Q}ab{Q}cd", u"x"}},  // text after the closing quote: no quoted field
      {u"{Q}ab{Q}{SP}{TAB}x", {u"{Q}ab{Q}{SP}", u"x"}},
      {u"{Q}ab{Q}{TAB}", {u"ab", u""}},
      {u"x{TAB}{Q}ab{Q}", {u"x", u"ab"}},
      {u"a{Q}b{Q}{TAB}c", {u"a{Q}b{Q}", u"c"}},
      {u"{SP}{Q}a{Q}{TAB}c", {u"{SP}{Q}a{Q}", u"c"}},
      {u"{Q}ab{TAB}cd", {u"{Q}ab", u"cd"}},  // never closed: an ordinary field
      {u"{Q}ab", {u"{Q}ab"}},
      {u"{Q}a{Q}{Q}", {u"{Q}a{Q}{Q}"}},
      {u"{Q}", {u"{Q}"}},
      {u"{Q}a{Q}{Q}b{TAB}c", {u"{Q}a{Q}{Q}b", u"c"}},  // never closed: pairs stay as they are
      {u"{Q}a{TAB}b{Q}x{TAB}c", {u"{Q}a", u"b{Q}x", u"c"}},
      {u"{Q}a{Q}{SP}{Q}b{Q}{TAB}c", {u"{Q}a{Q}{SP}{Q}b{Q}", u"c"}},
      {u"x{TAB}{Q}a{Q}b{TAB}{Q}c{Q}", {u"x", u"{Q}a{Q}b", u"c"}},
      {u"{Q}Север{Q}{SP}ООО{TAB}8 900 000-00-01{TAB}a@b", {u"{Q}Север{Q}{SP}ООО", u"8 900 000-00-01", u"a@b"}},
      {u"{Q}a{Q}{Q}{Q}{Q}b{Q}{TAB}{Q}c{Q}{Q}{Q}", {u"a{Q}{Q}b", u"c{Q}"}},
      {u"a{TAB}b{NUL}{TAB}c", {u"a", u"b"}},
      {u"{NUL}a", {}},
      {u"a{TAB}{NUL}b", {u"a", u""}},
      {u"{Q}a{Q}{NUL}{TAB}b", {u"a"}},
      {u"{Q}a{NUL}{Q}{TAB}b", {u"{Q}a"}},
      {u"{Q}a{Q}{Q}b{NUL}{Q}", {u"{Q}a{Q}{Q}b"}},
      {u"{Q}a{Q}{Q}b{Q}{NUL}x", {u"a{Q}b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFields(Expand(c.text), kTab), ExpandAll(c.parts)) << "text: " << ToUtf8(c.text);
  }
}

// The same rules with the other separator: a quote that is never closed does not protect the comma
// behind it.
TEST(SplitFields, WithCommaTreatsTabAsContent) {
  const SplitCase cases[] = {
      {u"a,{SP}b", {u"a", u"{SP}b"}},
      {u"a,,b", {u"a", u"", u"b"}},
      {u"a,b,", {u"a", u"b", u""}},
      {u",", {u"", u""}},
      {u"a{TAB}b,c", {u"a{TAB}b", u"c"}},
      {u"{Q}a,b{Q},c", {u"a,b", u"c"}},
      {u"{Q}a,b", {u"{Q}a", u"b"}},
      {u"{Q}a{Q}b,c", {u"{Q}a{Q}b", u"c"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitFields(Expand(c.text), kComma), ExpandAll(c.parts)) << "text: " << ToUtf8(c.text);
  }
}

TEST(FieldSplitter, ReuseLeavesNothingOfTheEarlierCall) {
  FieldSplitter splitter;
  // Leaves four fields and an unpaired copy of the first one behind, so that leftovers would show
  // in the next result.
  splitter.Split(Expand(u"{Q}x{Q}{Q}y{Q}{TAB}b{TAB}c{TAB}d"), kTab);
  // Kept in a variable because the fields returned for it may point into this text and are read
  // further down.
  const Text second = Expand(u"{Q}p{Q}{Q}{Q}{TAB}q");
  const auto& fields = splitter.Split(second, kTab);
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0], Expand(u"p{Q}"));
  EXPECT_EQ(fields[1], u"q");
}

TEST(FieldSplitter, ManyUnquotedFieldsInOneLineStayIntact) {
  // Unquoted content is written to the splitter's buffer; later fields must not
  // move what earlier fields point to.
  Text line;
  StringList expected;
  for (int i = 0; i < 500; ++i) {
    // The lengths vary with i % 7, so a field that was moved or overwritten would not happen to
    // match its neighbour. The line holds the same value in quotes with its inner quote doubled.
    const Text value = Text(u"v").append(static_cast<std::size_t>(i % 7), u'x').append(u"\"q");
    expected.push_back(value);
    line += u"\"v" + Text(static_cast<std::size_t>(i % 7), u'x') + u"\"\"q\"\t";
  }
  // The line ends with a tab, which opens one more, empty field: 501 in all.
  expected.emplace_back();
  EXPECT_EQ(SplitFields(line, kTab), expected);
}

TEST(ReadInputAreaText, JoinsLinesWithCrLfAndDropsAnEmptyLastLine) {
  // Each line that is kept gets its CR LF, the last one too. Therefore ab, cd and ab, cd followed
  // by an empty line give the same text, and of two empty lines at the end one remains.
  const SplitCase cases[] = {
      {u"", {u""}},
      {u"ab{CR}{LF}", {u"ab"}},
      {u"ab{CR}{LF}cd{CR}{LF}", {u"ab", u"cd"}},
      {u"ab{CR}{LF}cd{CR}{LF}", {u"ab", u"cd", u""}},
      {u"ab{CR}{LF}{CR}{LF}", {u"ab", u"", u""}},
      {u"{CR}{LF}", {u"", u""}},
      {u"{CR}{LF}ab{CR}{LF}", {u"", u"ab"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing::ReadInputAreaText(ExpandAll(c.parts)), Expand(c.text)) << "text: " << ToUtf8(c.text);
  }
  EXPECT_EQ(testing::ReadInputAreaText({}), u"");
}

TEST(ReadInputAreaText, KeepsLongLinesWhole) {
  // The second line shows that the break after a long line is still in its place; a line divided
  // at any of these lengths would give more than two lines.
  for (const std::size_t length : {4096u, 4097u, 100000u}) {
    const Text line(length, u'7');
    const Text text = testing::ReadInputAreaText({line, u"next"});
    EXPECT_EQ(SplitLines(text), (StringList{line, u"next"})) << length;
  }
}

TEST(ReadInputAreaText, SplitLinesGivesTheLinesBack) {
  const StringList lines = ExpandAll({u"id{TAB}phone{TAB}email", u"", u"{SP}", u"1{TAB}{Q}8 900{Q}{TAB}a@b", u""});
  // Only the empty last line is lost on the way. The empty line in the middle and the line with a
  // single space come back as they were.
  const StringList kept(lines.begin(), lines.end() - 1);
  EXPECT_EQ(SplitLines(testing::ReadInputAreaText(lines)), kept);
}

// Each half has only one of the two quotes, so both read as ordinary fields that keep it. Whoever
// needs the cell whole has to join the lines before the fields are split.
TEST(TextSplitting, QuotedLineBreakFromASpreadsheetBecomesTwoLines) {
  const StringList lines = SplitLines(Expand(u"a{TAB}{Q}x{LF}y{Q}{TAB}b"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(SplitFields(lines[0], kTab), ExpandAll({u"a", u"{Q}x"}));
  EXPECT_EQ(SplitFields(lines[1], kTab), ExpandAll({u"y{Q}", u"b"}));
}

}  // namespace
}  // namespace ap
