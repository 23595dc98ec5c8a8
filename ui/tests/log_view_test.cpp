// The log area at the sizes a real table gives: a million lines and more.
#include <string>

#include "allocation_count.h"
#include "core/line_store.h"
#include "core/text_format.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

template <typename Step>
std::size_t BytesAllocatedBy(Step step) {
  const std::size_t before = BytesAllocated();
  step();
  return BytesAllocated() - before;
}

// Fills the log as a conversion does: its lines written as UTF-8 bytes, then shown.
void FillLog(LogView& log, std::size_t count) {
  log.Clear();
  std::string bytes;
  for (std::size_t i = 1; i <= count; ++i) {
    bytes += ToUtf8(Concat(u"Строка ", i, u": обработано - телефонов: 1, email: 1, создано строк: 1"));
    bytes += '\n';
  }
  log.lines().Write(bytes);
  log.ShowEnd();
}

SCROLLINFO ScrollInfo(HWND window, int bar) {
  SCROLLINFO info = {sizeof info, SIF_ALL};
  GetScrollInfo(window, bar, &info);
  return info;
}

TEST_F(WindowTest, AMillionLinesAreAllKeptAndTheLastOnesShown) {
  LogView& log = form().log();
  FillLog(log, 1'000'000);
  ASSERT_EQ(log.lines().size(), 1'000'000u);
  EXPECT_EQ(log.LineText(999'999), u"Строка 1000000: обработано - телефонов: 1, email: 1, создано строк: 1");
  EXPECT_EQ(log.TopLine() + log.VisibleLines(), 1'000'000u);

  // Scroll positions are 32-bit, past the 16 bits of a scroll message.
  const SCROLLINFO info = ScrollInfo(form().Memo2, SB_VERT);
  EXPECT_EQ(info.nMax, 999'999);
  EXPECT_EQ(static_cast<std::size_t>(info.nPos), log.TopLine());
  SendMessageW(form().Memo2, WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(log.TopLine(), 0u);
  SendMessageW(form().Memo2, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(log.TopLine(), log.VisibleLines());
  SendMessageW(form().Memo2, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(log.TopLine() + log.VisibleLines(), 1'000'000u);
  EXPECT_EQ(ScrollInfo(form().Memo2, SB_VERT).nPos, static_cast<int>(log.TopLine()));
}

TEST_F(WindowTest, TheWholeLogReadsAsTextWithEveryLineEndedByCrLf) {
  LogView& log = form().log();
  FillLog(log, 3);
  log.AddLines({u"Открываем файл"});
  const Text expected = u"Строка 1: обработано - телефонов: 1, email: 1, создано строк: 1\r\n"
                        u"Строка 2: обработано - телефонов: 1, email: 1, создано строк: 1\r\n"
                        u"Строка 3: обработано - телефонов: 1, email: 1, создано строк: 1\r\n"
                        u"Открываем файл\r\n";
  EXPECT_EQ(static_cast<std::size_t>(SendMessageW(form().Memo2, WM_GETTEXTLENGTH, 0, 0)), expected.size());
  EXPECT_EQ(WindowText(form().Memo2), expected);
  wchar_t small[8];
  EXPECT_EQ(SendMessageW(form().Memo2, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(small)), 7);
  EXPECT_EQ(Text(AsText(small)), expected.substr(0, 7));
}

// The length a reader asks for first (WM_GETTEXTLENGTH) is that of the text
// it then reads, at every step of a run: lines handed over in pieces as the
// run's thread gathers them (cut within a line and within a character), the
// closing lines added, the log cleared for the next run.
TEST_F(WindowTest, TheLogsLengthIsThatOfItsTextAsLinesCome) {
  LogView& log = form().log();
  log.Clear();
  const auto length = [&] { return static_cast<std::size_t>(SendMessageW(form().Memo2, WM_GETTEXTLENGTH, 0, 0)); };
  const std::string bytes = ToUtf8(u"Найдена колонка phone: позиция 1\nСтрока 1: невалидный телефон \"\U0001F600\" - удален\n\nитоги\n");
  std::size_t from = 0;
  for (const std::size_t cut : {std::size_t{5}, std::size_t{40}, bytes.find("\xF0") + 2, bytes.size() - 3, bytes.size()}) {
    LineStore piece;
    piece.Write(std::string_view(bytes).substr(from, cut - from));
    from = cut;
    const std::size_t before = log.lines().size();
    log.lines().Append(std::move(piece));
    log.LinesAdded(before);
    EXPECT_EQ(length(), log.AllText().size()) << cut;
  }
  log.AddLines({u"Таблица сохранена в файл C:\\результаты\\result1.csv", u"Открываем файл"});
  EXPECT_EQ(length(), log.AllText().size());
  EXPECT_EQ(length(), WindowText(form().Memo2).size());
  log.Clear();
  EXPECT_EQ(length(), 0u);
}

// What WM_GETTEXT puts into a buffer of `room` units, and what it returns.
Text TextThroughBuffer(HWND window, std::size_t room, LRESULT& copied) {
  std::vector<wchar_t> buffer(room + 1, L'#');
  copied = SendMessageW(window, WM_GETTEXT, room, reinterpret_cast<LPARAM>(buffer.data()));
  return ToText(std::wstring_view(buffer.data()));
}

// A reader (a screen reader, an automation tool) asks for as much text as its
// buffer takes, and gets exactly the start of the text that fits, cut
// anywhere: within a Cyrillic line, within a line break, between the two
// halves of a surrogate pair.
TEST_F(WindowTest, TheLogReadThroughABufferGivesTheStartThatFits) {
  LogView& log = form().log();
  log.Clear();
  log.AddLines({u"Строка с эмодзи \U0001F600 и ещё", u"", u"third"});
  const Text whole = log.AllText();
  for (std::size_t room = 1; room <= whole.size() + 2; ++room) {
    LRESULT copied = 0;
    const Text read = TextThroughBuffer(form().Memo2, room, copied);
    const Text expected = whole.substr(0, room - 1);
    EXPECT_EQ(read, expected) << room;
    EXPECT_EQ(static_cast<std::size_t>(copied), expected.size()) << room;
  }
}

// ...and the log makes no more of its text than fits, whatever its size.
TEST_F(WindowTest, ReadingAMillionLineLogThroughASmallBufferMakesOnlyWhatFits) {
  LogView& log = form().log();
  FillLog(log, 1'000'000);
  const Text start = log.LineText(0) + u"\r\n" + log.LineText(1) + u"\r\n" + log.LineText(2) + u"\r\n";
  for (const std::size_t room : {std::size_t{2}, std::size_t{100}, start.size() + 1}) {
    LRESULT copied = 0;
    Text read;
    const std::size_t allocated = BytesAllocatedBy([&] { read = TextThroughBuffer(form().Memo2, room, copied); });
    EXPECT_EQ(read, start.substr(0, room - 1));
    EXPECT_LT(allocated, 8 * room + 4096) << room;  // the whole text would take some 140 MB
  }
}

TEST_F(WindowTest, LinesPickedWithTheMouseAndKeysAreCopied) {
  LogView& log = form().log();
  FillLog(log, 50);
  SendMessageW(form().Memo2, WM_VSCROLL, SB_TOP, 0);
  const int lineHeight = [&] {
    RECT client;
    GetClientRect(form().Memo2, &client);
    return client.bottom / static_cast<int>(log.VisibleLines());
  }();
  const auto at = [&](int line) { return MAKELPARAM(10, line * lineHeight + lineHeight / 2); };

  // A click picks a line, Shift+click and Shift+Down stretch the pick.
  SendMessageW(form().Memo2, WM_LBUTTONDOWN, MK_LBUTTON, at(1));
  SendMessageW(form().Memo2, WM_LBUTTONUP, 0, at(1));
  EXPECT_EQ(log.SelectedText(), log.LineText(1) + u"\r\n");
  SendMessageW(form().Memo2, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, at(2));
  SendMessageW(form().Memo2, WM_LBUTTONUP, 0, at(2));
  {
    const KeysHeld shift({VK_SHIFT});
    SendMessageW(form().Memo2, WM_KEYDOWN, VK_DOWN, 0);
  }
  ASSERT_TRUE(log.Selection());
  EXPECT_EQ(log.Selection()->first, 1u);
  EXPECT_EQ(log.Selection()->last, 3u);

  const Text picked = log.LineText(1) + u"\r\n" + log.LineText(2) + u"\r\n" + log.LineText(3) + u"\r\n";
  for (const BYTE key : {BYTE{'C'}, BYTE{VK_INSERT}}) {
    PutTextOnClipboard(u"before");
    const KeysHeld ctrl({VK_CONTROL});
    SendMessageW(form().Memo2, WM_KEYDOWN, key, 0);
    EXPECT_EQ(ReadClipboardText(form().handle()), picked) << key;
  }
  PutTextOnClipboard(u"before");
  SendMessageW(form().Memo2, WM_COPY, 0, 0);  // as the context menu's Copy does
  EXPECT_EQ(ReadClipboardText(form().handle()), picked);

  // End, then a key alone: one line again.
  SendMessageW(form().Memo2, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(log.SelectedText(), log.LineText(49) + u"\r\n");
  EXPECT_EQ(log.TopLine() + log.VisibleLines(), 50u);
}

TEST_F(WindowTest, AllOfAMillionLineLogIsSelectedAndCopied) {
  LogView& log = form().log();
  FillLog(log, 1'000'000);
  SetFocus(form().Memo2);
  {
    const KeysHeld ctrl({VK_CONTROL});
    SendMessageW(form().Memo2, WM_KEYDOWN, 'A', 0);
    SendMessageW(form().Memo2, WM_KEYDOWN, 'C', 0);
  }
  const Text copied = ReadClipboardText(form().handle());
  EXPECT_EQ(copied.size(), static_cast<std::size_t>(SendMessageW(form().Memo2, WM_GETTEXTLENGTH, 0, 0)));
  EXPECT_TRUE(copied.starts_with(log.LineText(0) + u"\r\n"));
  EXPECT_TRUE(copied.ends_with(log.LineText(999'999) + u"\r\n"));
  EXPECT_EQ(std::count(copied.begin(), copied.end(), u'\n'), 1'000'000);
}

}  // namespace
}  // namespace ap::ui::testing
