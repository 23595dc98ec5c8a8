#include "core/line_store.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/utf8.h"

namespace ap {
namespace {

std::vector<std::string> Lines(const LineStore& store) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < store.size(); ++i) lines.emplace_back(store.Line(i));
  return lines;
}

TEST(LineStore, KeepsTheLinesOfAnyCutOfTheBytes) {
  const std::string bytes = ToUtf8(u"Найдена колонка phone: позиция 1\n\nСтрока 1: обработано\nx\n");
  const std::vector<std::string> expected = {ToUtf8(u"Найдена колонка phone: позиция 1"), "",
                                             ToUtf8(u"Строка 1: обработано"), "x"};
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    LineStore store;
    store.Write(std::string_view(bytes).substr(0, cut));
    store.Write(std::string_view(bytes).substr(cut));
    EXPECT_EQ(Lines(store), expected) << "cut at " << cut;
  }
}

// The UTF-16 length of the lines, as a view shows them, is kept however the
// bytes came: cut anywhere (within a two- or four-byte sequence too), gathered
// in stores of their own and appended, or added whole; a line still waiting
// for its end does not count yet.
TEST(LineStore, CountsTheUtf16UnitsOfItsLinesHoweverTheyCame) {
  const std::vector<Text> lines = {u"Найдена колонка phone: позиция 1", u"", u"smile \U0001F600 ё", u"x"};
  std::string bytes;
  std::size_t units = 0;
  for (const Text& line : lines) {
    bytes += ToUtf8(line) + "\n";
    units += line.size();
  }
  const Text waiting = u"ждёт \U0001F600";
  bytes += ToUtf8(waiting);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    const std::string_view first = std::string_view(bytes).substr(0, cut), rest = std::string_view(bytes).substr(cut);
    LineStore written, appended, piece;
    written.Write(first);
    written.Write(rest);
    piece.Write(first);
    appended.Append(std::move(piece));
    piece.Write(rest);
    appended.Append(std::move(piece));
    for (LineStore* store : {&written, &appended}) {
      EXPECT_EQ(store->Utf16Size(), units) << "cut at " << cut;
      store->AddLine(u"Открываем файл");
      store->Write("\n");  // the waiting line ends
      EXPECT_EQ(store->Utf16Size(), units + Text(u"Открываем файл").size() + waiting.size()) << "cut at " << cut;
    }
  }
  LineStore store;
  store.Write(bytes);
  store.Clear();
  EXPECT_EQ(store.Utf16Size(), 0u);
  store.Write("again\n");
  EXPECT_EQ(store.Utf16Size(), 5u);
}

TEST(LineStore, AWaitingLineIsNoLineYet) {
  LineStore store;
  store.Write("first\nsecond, without its end");
  EXPECT_EQ(Lines(store), std::vector<std::string>{"first"});
  store.AddLine(u"Открываем файл");
  store.Write(" and more\n");
  // A line added whole comes after the complete lines; the waiting one ends later.
  EXPECT_EQ(Lines(store), (std::vector<std::string>{"first", ToUtf8(u"Открываем файл"), "second, without its end and more"}));
}

TEST(LineStore, HoldsLinesLongerThanABlockAndManyLinesAcrossBlocks) {
  LineStore store;
  const std::string longLine(9 << 20, 'x');
  std::string many;
  for (int i = 0; i < 300000; ++i) many += "line " + std::to_string(i) + "\n";
  store.Write(many);
  store.Write(longLine + "\n");
  store.Write(many);
  ASSERT_EQ(store.size(), 600001u);
  EXPECT_EQ(store.Line(0), "line 0");
  EXPECT_EQ(store.Line(299999), "line 299999");
  EXPECT_EQ(store.Line(300000), longLine);
  EXPECT_EQ(store.Line(600000), "line 299999");
  EXPECT_EQ(store.LongestLine(), longLine.size());

  store.Clear();
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(store.LongestLine(), 0u);
  store.Write("again\n");
  EXPECT_EQ(Lines(store), std::vector<std::string>{"again"});
}

// Lines gathered in stores of their own and appended, piece after piece, are
// those that the bytes written into one store give, wherever the pieces
// were cut: within a line, within the line longer than a block, at its ends.
TEST(LineStore, AppendedStoresGiveTheLinesOfTheirBytesWrittenInOne) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += "line " + std::to_string(i) + "\n";
  bytes += std::string(5 << 20, 'x') + "\n";
  for (int i = 0; i < 200000; ++i) bytes += ToUtf8(u"строка ") + std::to_string(i) + "\n";
  bytes += "waiting";
  LineStore whole;
  whole.Write(bytes);

  const std::size_t longStart = bytes.find('x');
  std::vector<std::vector<std::size_t>> cutsOfCases = {
      {},                                                  // one piece
      {0, bytes.size()},                                   // empty pieces
      {3, 1000, 1001},                                     // within lines, at a line's end
      {bytes.find('\n') + 1, longStart + 100, longStart + (5 << 20) + 1},
      {longStart - 1, 4 << 20, (4 << 20) + 7, 9 << 20, (9 << 20) + 3, bytes.size() - 3},
  };
  // Many pieces of any size up to two blocks, as a run hands them over.
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 random(seed);
    std::vector<std::size_t> cuts;
    for (std::size_t at = random() % (8 << 20); at < bytes.size(); at += random() % (8 << 20)) cuts.push_back(at);
    cutsOfCases.push_back(cuts);
  }
  for (const auto& cuts : cutsOfCases) {
    LineStore store;
    store.Write("first\n");
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      LineStore piece;
      piece.Write(std::string_view(bytes).substr(from, cut - from));
      store.Append(std::move(piece));
      EXPECT_TRUE(piece.empty());
      from = cut;
    }
    LineStore last;
    last.Write(std::string_view(bytes).substr(from));
    store.Append(std::move(last));
    store.Write(" and its end\n");
    store.AddLine(u"Открываем файл");

    ASSERT_EQ(store.size(), whole.size() + 3) << cuts.size();
    EXPECT_EQ(store.Line(0), "first");
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(store.Line(i + 1), whole.Line(i)) << i;
    EXPECT_EQ(store.Line(whole.size() + 1), "waiting and its end");
    EXPECT_EQ(store.Line(whole.size() + 2), ToUtf8(u"Открываем файл"));
    EXPECT_EQ(store.LongestLine(), whole.LongestLine());
    EXPECT_EQ(store.Utf16Size(), whole.Utf16Size() + Text(u"first" u"waiting and its end" u"Открываем файл").size());
  }
}

}  // namespace
}  // namespace ap
