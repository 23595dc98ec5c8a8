/*
 * Cuts large XML parts held in memory with XmlPieces and checks that nothing is lost between the
 * pieces and the frame left around them. CutPart drives one cut from start to finish: Start, then
 * Next until it reports End or Uncut, and Frame only after End. The tests compare the collected
 * Cut with the text it was made from, so generated rows and expected pieces must agree byte for
 * byte. The last test checks on its own how an encoding's name is read from an XML declaration.
 */
#include "core/xml_pieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/charset_names.h"

namespace ap {
namespace {

// The > inside the quoted x>y does not end its tag, so a scan for tag ends has to respect quotes
// before it even reaches the container.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetPr a=\"x>y\"/><sheetData>";
const std::string kTail = "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>";

// Rows enough for several pieces, some of them holding markup that looks
// like a row's start or the container's end.
std::string Rows(std::string_view prefix = "") {
  // "<x:name" or "</x:name": a tag's start with the part's prefix.
  const auto tag = [prefix](std::string_view name, bool end = false) {
    std::string text(end ? "</" : "<");
    text.append(prefix).append(name);
    return text;
  };
  std::string rows;
  // The bound is 7 MiB / 2 = 3,670,016 bytes. An unprefixed row with a five-digit number takes 118
  // bytes, so about 31,000 rows are made and both kinds of decoy below turn up several times.
  for (int k = 1; rows.size() < (std::size_t{7} << 20) / 2; ++k) {
    rows.append(tag("row")).append(" r=\"").append(std::to_string(k)).append("\">");
    rows.append(tag("c")).append(" t=\"inlineStr\">").append(tag("is")).append(">").append(tag("t")).append(">");
    rows.append(60, 'a').append(tag("t", true)).append(">").append(tag("is", true)).append(">");
    rows.append(tag("c", true)).append(">").append(tag("row", true)).append(">");
    // This stands between two rows, so it belongs to no item, yet it must come back in some piece
    // for the joined text to match.
    if (k % 5000 == 0) rows += "<!-- <row r=\"0\"> </sheetData> --><?pi <row?>";
    if (k % 7000 == 0) {
      rows.append(tag("row")).append("><c t=\"inlineStr\"><is><t><![CDATA[<row> </sheetData> ]]></t></is></c>");
      rows.append(tag("row", true)).append(">");
    }
  }
  return rows;
}

struct Cut {
  bool started = false;
  std::vector<std::string> pieces;  // as given, wrapper and all
  std::string frame;
  // When this is set, frame stays empty and pieces holds just what was given before the cut
  // failed.
  bool uncut = false;
};

// Three outcomes: started false with nothing else filled, uncut true without a frame, or all
// pieces and the frame.
Cut CutPart(const std::string& part, std::string_view container = "sheetData", std::string_view item = "row") {
  MemorySource source(part);
  XmlPieces pieces(source, container, item);
  Cut cut;
  cut.started = pieces.Start();
  if (!cut.started) return cut;
  XmlPieces::Piece piece;
  std::uint64_t end = 0;
  for (;;) {
    const XmlPieces::Cut next = pieces.Next(piece);
    if (next == XmlPieces::Cut::Uncut) {
      cut.uncut = true;
      return cut;
    }
    if (next == XmlPieces::Cut::End) break;
    // Each end must lie strictly beyond the last one, and the first beyond 0, so a piece that
    // makes no progress is reported.
    EXPECT_GT(piece.end, end);
    end = piece.end;
    cut.pieces.push_back(piece.xml);
  }
  cut.frame = pieces.Frame();
  return cut;
}

TEST(XmlPieces, CutsTheContainersContentIntoPiecesOfWholeItems) {
  for (const std::string prefix : {"", "x:"}) {
    const std::string rows = Rows(prefix);
    std::string head = kHead, tail = kTail;
    if (!prefix.empty()) {
      // 11 and 12 are the lengths of <sheetData> and </sheetData>. Only the container and its rows
      // take the prefix; the worksheet element around them keeps its plain name.
      head.replace(head.find("<sheetData>"), 11, "<x:sheetData>");
      tail.replace(0, 12, "</x:sheetData>");
    }
    const Cut cut = CutPart(head + rows + tail);
    ASSERT_TRUE(cut.started) << prefix;
    ASSERT_GE(cut.pieces.size(), 3u) << prefix;
    const std::string open = "<" + prefix + "sheetData>", close = "</" + prefix + "sheetData>";
    std::string joined;
    for (std::size_t k = 0; k < cut.pieces.size(); ++k) {
      const std::string& piece = cut.pieces[k];
      // The space after row matters: a piece that opens with a comment, a processing instruction
      // or the attribute-less CDATA row fails here. Passing also proves the piece longer than both
      // wrappers, so the subtraction below cannot wrap.
      ASSERT_TRUE(piece.starts_with(open + "<" + prefix + "row ") && piece.ends_with(close)) << prefix << " piece " << k;
      joined += piece.substr(open.size(), piece.size() - open.size() - close.size());
    }
    EXPECT_EQ(joined, rows) << prefix;
    // The frame is the whole part with its container emptied, as if the rows had never stood
    // there.
    EXPECT_EQ(cut.frame, head + tail) << prefix;
  }
}

TEST(XmlPieces, LeavesPartsOfOtherShapesWhole) {
  const std::string rows = "<row r=\"1\"/>";
  const struct {
    const char* what;
    std::string part;
  } cases[] = {
      {"UTF-16", "\xFF\xFE<\0?\0"},
      {"another encoding declared", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><worksheet><sheetData>" + rows + kTail},
      {"an encoding not quoted", "<?xml version=\"1.0\" encoding=utf-8?><worksheet><sheetData>" + rows + kTail},
      {"a DOCTYPE", "<?xml version=\"1.0\"?><!DOCTYPE worksheet><worksheet><sheetData>" + rows + kTail},
      {"no rows", "<worksheet><sheetData/></worksheet>"},
      {"a row outside the rows", "<worksheet><row r=\"1\"/><sheetData>" + rows + kTail},
      {"no container", "<worksheet><cols/></worksheet>"},
  };
  for (const auto& c : cases) EXPECT_FALSE(CutPart(c.part).started) << c.what;

  // Cut off inside the container: the parser of the whole part tells how.
  EXPECT_TRUE(CutPart(kHead + rows).uncut);
  // The strings of a workbook are cut the same way.
  const Cut strings = CutPart("<sst count=\"2\"><si><t>a</t></si><si><t>b</t></si></sst>", "sst", "si");
  // Both items fit in one piece. Its wrapper is a bare <sst>, without the count attribute, which
  // survives only in the frame.
  EXPECT_EQ(strings.pieces, (std::vector<std::string>{"<sst><si><t>a</t></si><si><t>b</t></si></sst>"}));
  EXPECT_EQ(strings.frame, "<sst count=\"2\"></sst>");
}

// What HTML pages and the parts of workbooks declare.
TEST(XmlDeclaredEncoding, ReadsTheNameAsXmlQuotesIt) {
  // Three answers are told apart: the name when it is quoted, nullopt when no encoding is
  // mentioned, and an empty name when the word is there but its value is missing, unquoted or
  // never closed.
  const struct {
    std::string_view declaration;
    std::optional<std::string_view> name;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"", "windows-1251"},
      {"<?xml version='1.0' encoding = 'UTF-8'", "UTF-8"},
      {"<?xml version=\"1.0\" encoding=\r\n\"utf-8\"", "utf-8"},
      {"<?xml version=\"1.0\"", std::nullopt},
      {"<?xml version=\"1.0\" encoding=utf-8", ""},
      {"<?xml version=\"1.0\" encoding=\"utf-8", ""},
      {"<?xml version=\"1.0\" encoding", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlDeclaredEncoding(c.declaration), c.name) << c.declaration;
}

}  // namespace
}  // namespace ap
