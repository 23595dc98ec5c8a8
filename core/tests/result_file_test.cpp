#include "core/result_file.h"

#include <gtest/gtest.h>

#include "core/utf8.h"

namespace ap {
namespace {

// A file of rows written out already, through the one writer of result files.
std::string FileOf(const StringList& rows) {
  ByteBuffer bytes;
  // The mark is appended apart from the rows, so a file without rows still holds its three bytes.
  ResultWriter::AppendMark(bytes);
  ResultWriter writer;
  for (const Text& row : rows) writer.AddRow(row, bytes);
  return std::string(bytes.view());
}

// From 2147483648 up the count wraps to negative: 4294967291 - 4294967296 = -5, hence
// "result-5.csv".
TEST(ResultFileName, ReadsTheTickCountAsSigned32Bit) {
  const struct {
    std::uint32_t tick;
    std::u16string_view name;
  } cases[] = {
      {0u, u"result0.csv"},
      {123456u, u"result123456.csv"},
      {2147483647u, u"result2147483647.csv"},
      {2147483648u, u"result-2147483648.csv"},
      {4294967291u, u"result-5.csv"},
      {4294967295u, u"result-1.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultFileName(c.tick), c.name) << c.tick;
}

// Whichever separator comes last wins, and it stays in the folder; a path with neither gives an
// empty folder.
TEST(FolderOfPath, CutsAfterTheLastBackslashOrColon) {
  const struct {
    std::u16string_view path, folder;
  } cases[] = {
      {u"C:\\Program Files\\Audience Prep\\AudiencePrep.exe", u"C:\\Program Files\\Audience Prep\\"},
      {u"Z:\\AudiencePrep.exe", u"Z:\\"},
      {u"C:AudiencePrep.exe", u"C:"},
      {u"\\\\server\\share\\a.exe", u"\\\\server\\share\\"},
      {u"AudiencePrep.exe", u""},
      {u"", u""},
      {u"D:\\data:stream", u"D:\\data:"},
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << ToUtf8(c.path);
}

TEST(FolderOfPath, HasNoLengthLimit) {
  // 400 characters go well past the classic Windows limit of 260 for a path.
  const std::u16string folder = u"\\\\?\\C:\\" + std::u16string(400, u'd') + u"\\";
  EXPECT_EQ(FolderOfPath(folder + u"AudiencePrep.exe"), folder);
}

TEST(ResultWriter, WritesTheBomThenEachRowInUtf8WithCrLf) {
  const struct {
    StringList rows;
    // A hex escape takes in every hex digit after it, so a literal is split where the text goes on
    // with a letter such as "a".
    std::string_view bytes;
  } cases[] = {
      {{}, "\xEF\xBB\xBF"},
      {{u"\"a\""}, "\xEF\xBB\xBF\x22\x61\x22\r\n"},
      {{u"\u042B"}, "\xEF\xBB\xBF\xD0\xAB\r\n"},
      {{u"a", u"", u"b"}, "\xEF\xBB\xBF" "a\r\n\r\nb\r\n"},
      {{u"\U0001F600"}, "\xEF\xBB\xBF\xF0\x9F\x98\x80\r\n"},
      {{u"\u00E9\u20AC\uFFFF\u007F"}, "\xEF\xBB\xBF\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\x7F\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileOf(c.rows), c.bytes);
}

// Each unpaired unit becomes one U+FFFD and its neighbours survive: in D83D D83D DE00 the first
// unit is replaced, while the other two still form one four-byte character.
TEST(ResultWriter, WritesALoneSurrogateAsReplacementCharacter) {
  const std::string bom = "\xEF\xBB\xBF", fffd = "\xEF\xBF\xBD";
  const struct {
    std::u16string row;
    std::string bytes;
  } cases[] = {
      {std::u16string(1, char16_t(0xD800)), fffd},
      {std::u16string(1, char16_t(0xDC00)), fffd},
      {std::u16string{u'a', char16_t(0xD83D), u'b'}, "a" + fffd + "b"},
      {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, fffd + fffd},  // pair in the wrong order
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, fffd + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(FileOf({c.row}), bom + c.bytes + "\r\n");
}

}  // namespace
}  // namespace ap

namespace ap {
namespace {

// Runs of ASCII are encoded several units at a time: a character of every
// length, a unit whose low byte alone is ASCII and a lone surrogate, at every
// place of a run, each as its own bytes.
TEST(EncodeUtf8, GivesEachCharacterItsBytesAtEveryPlaceOfAnAsciiRun) {
  const struct {
    std::u16string_view units;
    std::string_view bytes;
  } characters[] = {{u"\u0080", "\xC2\x80"},     {u"\u0100", "\xC4\x80"},         {u"\u07FF", "\xDF\xBF"},
                    {u"\u0800", "\xE0\xA0\x80"}, {u"\uFFFF", "\xEF\xBF\xBF"},     {u"\U0001F600", "\xF0\x9F\x98\x80"},
                    {std::u16string_view(u"\xD800", 1), "\xEF\xBF\xBD"}, {u"\x7F", "\x7F"}};
  for (const auto& c : characters) {
    for (std::size_t at = 0; at <= 20; ++at) {
      const Text text = Text(at, u'a') + Text(c.units) + Text(20 - at, u'b');
      EXPECT_EQ(ToUtf8(text), std::string(at, 'a') + std::string(c.bytes) + std::string(20 - at, 'b')) << at;
    }
  }
}

// Every length the copies of row pieces take a different way for, each
// copied exactly and nothing written past its end.
TEST(CopyBytes, CopiesEveryLengthExactlyAndNoFurther) {
  std::string source;
  for (int i = 0; i < 40; ++i) source += static_cast<char>('a' + i % 26);
  for (std::size_t n = 0; n <= source.size(); ++n) {
    std::string target(50, '#');
    char* const end = CopyBytes(std::string_view(source).substr(0, n), target.data() + 3);
    EXPECT_EQ(end, target.data() + 3 + n);
    EXPECT_EQ(target, std::string(3, '#') + source.substr(0, n) + std::string(47 - n, '#')) << n;
  }
}

}  // namespace
}  // namespace ap
