#include "core/line_store.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace ap
