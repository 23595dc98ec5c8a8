/*
 * Checks the main window from the outside: its starting state, text limit, layout, fonts, keyboard
 * and mouse handling, plus the rule by which WithFullStop ends a message. The window tests send
 * messages to the form's controls and read the outcome back from the same controls. SendMessageW
 * returns only once the control has handled the message, so a result can be read on the next line.
 * ClientBounds serves the layout checks and TableOfAtLeast the size checks, while the last test
 * needs no window.
 */
#include <richedit.h>

#include "core/text_split.h"
#include "core/tests/support/list_conversion.h"

#include <cstring>
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

const Text kGreeting = u"Спасибо, что пользуетесь программой от сервиса AudiencePrep!";

// GetWindowRect answers in screen coordinates, so the rectangle is mapped as two points into the
// parent's client area. Expected positions therefore hold wherever the form stands on the screen.
RECT ClientBounds(HWND control) {
  RECT bounds;
  GetWindowRect(control, &bounds);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&bounds), 2);
  return bounds;
}

TEST_F(WindowTest, StartsWithTheGreetingTheSampleTableAndNoClipboardRun) {
  EXPECT_EQ(Log(), StringList{kGreeting});
  EXPECT_FALSE(FromClipboard);
  EXPECT_EQ(SendMessageW(form().CheckBox1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(WindowText(form().CheckBox1), u"Хешировать телефоны и email (SHA-256)");
  EXPECT_EQ(WindowText(form().handle()), ApplicationTitle());
  EXPECT_TRUE(ApplicationTitle().ends_with(u"audience.yandex.ru"));

  const StringList lines = RichEditLines(form().RichEdit1);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], u"ИНН\tphone\temail");
  // Row 0 is the header. Rows 1 to 5 end with a tab, so their third field, the email, is empty;
  // rows 6 and 7 have one.
  for (std::size_t row = 1; row < lines.size(); ++row) {
    EXPECT_EQ(SplitFields(lines[row], kTab).size(), 3u) << row;
    EXPECT_EQ(row <= 5, lines[row].ends_with(u"\t")) << row;
  }
  // The last row has three fields and does not end with a tab, so two tabs in a row mean that its
  // middle field, the phone, is empty.
  EXPECT_NE(lines[7].find(u"\t\t"), Text::npos);

  wchar_t className[32];
  GetClassNameW(form().handle(), className, 32);
  EXPECT_STREQ(className, L"TForm1");
}

// Appends whole rows of 47 characters, so the result can exceed the request by up to 46: 40,000
// gives 852 rows and 40,044 characters. The text always ends with a line break.
Text TableOfAtLeast(std::size_t characters) {
  Text table;
  while (table.size() < characters) table += u"7700000001\t+7 (900) 000-00-01\tname@example.ru\r\n";
  return table;
}

TEST_F(WindowTest, LiftsTheTextLimitOfTheInputArea) {
  EXPECT_EQ(SendMessageW(form().RichEdit1, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFF);

  // Past the control's default limit of 32,767 characters, through a paste...
  const Text pasted = TableOfAtLeast(40'000);
  PutTextOnClipboard(pasted);
  // Emptied first, so that the text read back can only have come from the paste.
  SetInput(u"");
  SendMessageW(form().RichEdit1, WM_PASTE, 0, 0);
  // Compared inside EXPECT_TRUE, which keeps a failure from printing both long texts.
  EXPECT_TRUE(ap::testing::ReadInputAreaText(RichEditLines(form().RichEdit1)) == pasted);

  // ...and a million characters whole.
  const Text big = TableOfAtLeast(1'000'000);
  SetInput(u"");
  StreamIntoRichEdit(form().RichEdit1, big);
  const StringList lines = RichEditLines(form().RichEdit1);
  // The text ends with a break, after which the control holds one more, empty line: 21,277 rows
  // give 21,278 lines.
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(std::count(big.begin(), big.end(), u'\n')) + 1);
  EXPECT_TRUE(ap::testing::ReadInputAreaText(lines) == big);
}

TEST_F(WindowTest, PlacesTheControlsAsDesignedAndKeepsThemAnchored) {
  RECT client;
  GetClientRect(form().handle(), &client);
  EXPECT_EQ(client.right, 763);
  EXPECT_EQ(client.bottom, 558);

  struct Expected {
    HWND control;
    RECT bounds;  // left, top, right, bottom
  };
  // Right and bottom are written as start plus size. Button1 ends at 313, Button3 spans 319 to 410
  // and Button2 starts at 416, which leaves 6 pixels on either side of Button3.
  const Expected fixed[] = {
      {form().Button1, {64, 361, 64 + 249, 361 + 41}},
      {form().Button2, {416, 361, 416 + 293, 361 + 41}},
      {form().Memo2, {8, 427, 8 + 747, 427 + 130}},
      {form().RichEdit1, {8, 46, 8 + 747, 46 + 271}},
      {form().CheckBox1, {515, 408, 515 + 240, 408 + 17}},
      {form().Button3, {319, 361, 319 + 91, 361 + 41}},  // between the two, clear of both
  };
  for (const auto& e : fixed) {
    const RECT r = ClientBounds(e.control);
    EXPECT_EQ(r.left, e.bounds.left);
    EXPECT_EQ(r.top, e.bounds.top);
    EXPECT_EQ(r.right, e.bounds.right);
    EXPECT_EQ(r.bottom, e.bounds.bottom);
  }
  const std::pair<HWND, POINT> labels[] = {{form().Label1, {8, 8}}, {form().Label2, {8, 27}}, {form().Label4, {8, 323}},
                                           {form().Label5, {8, 342}}, {form().Label6, {8, 409}}};
  for (const auto& [label, at] : labels) {
    const RECT r = ClientBounds(label);
    EXPECT_EQ(r.left, at.x);
    EXPECT_EQ(r.top, at.y);
    // Sized to its text: all of the text fits on one line.
    const win32::WindowDC dc(label);
    // The label's own font must be selected before measuring, or the extent would be that of the
    // device context's current font.
    const win32::SelectedObject font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE extent;
    const Text text = WindowText(label);
    GetTextExtentPoint32W(dc.get(), WidePtr(text), static_cast<int>(text.size()), &extent);
    EXPECT_GE(r.right - r.left, extent.cx) << Utf8(text);
  }
  // The instruction under the input area tells how the columns are found, on
  // one line no wider than the log.
  EXPECT_EQ(WindowText(form().Label5),
            u"Колонки телефонов и email находятся по заголовкам (phone, email, Телефон, E-mail…); файл можно перетащить в окно.");
  // Both controls start at x = 8, so comparing right edges compares widths.
  EXPECT_LE(ClientBounds(form().Label5).right, ClientBounds(form().Memo2).right);

  RECT frame;
  GetWindowRect(form().handle(), &frame);
  // The frame keeps its thickness, so adding 100 by 50 to the outer size adds the same to the
  // client area. The two zeros are ignored because of SWP_NOMOVE.
  SetWindowPos(form().handle(), nullptr, 0, 0, frame.right - frame.left + 100, frame.bottom - frame.top + 50,
               SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  const RECT input = ClientBounds(form().RichEdit1), log = ClientBounds(form().Memo2),
             button = ClientBounds(form().Button2), top = ClientBounds(form().Label1),
             bottomLabel = ClientBounds(form().Label6), checkBox = ClientBounds(form().CheckBox1);
  // The input area takes up all the growth in both directions; the log widens but keeps its height
  // and moves down by 50.
  EXPECT_EQ(input.right - input.left, 747 + 100);
  EXPECT_EQ(input.bottom - input.top, 271 + 50);
  EXPECT_EQ(log.top, 427 + 50);
  EXPECT_EQ(log.right - log.left, 747 + 100);
  EXPECT_EQ(log.bottom - log.top, 130);
  EXPECT_EQ(button.left, 416);
  EXPECT_EQ(button.top, 361 + 50);
  EXPECT_EQ(top.top, 8);
  EXPECT_EQ(bottomLabel.top, 409 + 50);
  EXPECT_EQ(checkBox.left, 515 + 100);  // beside the log's caption, at the log's right edge
  EXPECT_EQ(checkBox.top, 408 + 50);
  EXPECT_EQ(checkBox.right, log.right);
}

TEST_F(WindowTest, UsesTheDesignedFonts) {
  // The font handle still belongs to the control, so it is only read here and must not be deleted.
  auto fontOf = [](HWND control) {
    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
  };
  for (const HWND button : {form().Button1, form().Button2}) {
    const LOGFONTW font = fontOf(button);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    // A negative height measures the characters without internal leading. At 96 dpi, 10 points are
    // 13 pixels and 8 points are 11.
    EXPECT_EQ(font.lfHeight, -13);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
  }
  const LOGFONTW label = fontOf(form().Label1), log = fontOf(form().Memo2), checkBox = fontOf(form().CheckBox1);
  EXPECT_STREQ(label.lfFaceName, L"Tahoma");
  EXPECT_EQ(label.lfHeight, -11);
  EXPECT_EQ(log.lfHeight, -11);
  EXPECT_STREQ(checkBox.lfFaceName, L"Tahoma");
  EXPECT_EQ(checkBox.lfHeight, -11);
  EXPECT_EQ(label.lfWeight, FW_NORMAL);

  CHARFORMAT2W format = {};
  // The control tells the structure's version by its size, so this must be set before the message
  // is sent.
  format.cbSize = sizeof format;
  SendMessageW(form().RichEdit1, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
  EXPECT_STREQ(format.szFaceName, L"Tahoma");
  EXPECT_EQ(format.bCharSet, RUSSIAN_CHARSET);
}

TEST_F(WindowTest, TabMovesThroughTheControlsInTheirOrder) {
  // Button1 stands at both ends, so the sixth and last step checks that Tab wraps around.
  const HWND order[] = {form().Button1, form().Memo2,  form().RichEdit1, form().Button2,
                       form().CheckBox1, form().Button3, form().Button1};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    // Focus is set anew for each step, so one wrong step does not upset those after it.
    SetFocus(order[i]);
    SendMessageW(order[i], WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), order[i + 1]) << i;
  }
  const Text before = InputText();
  SetFocus(form().RichEdit1);
  {
    const KeysHeld shift({VK_SHIFT});
    SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_TAB, 0);
  }
  EXPECT_EQ(GetFocus(), form().Memo2);
  // A key-down sent directly is not translated into a character, so the tab character is sent
  // separately.
  SendMessageW(form().RichEdit1, WM_CHAR, L'\t', 0);
  EXPECT_EQ(InputText(), before);  // Tab is no character of the table
}

TEST_F(WindowTest, CtrlAInTheLogSelectsItAll) {
  LogView& log = form().log();
  log.AddLines({u"second line", u"third line"});
  const struct {
    std::initializer_list<BYTE> held;
    WPARAM key;
    bool selectsAll;
  } cases[] = {
      {{VK_CONTROL}, 'A', true}, {{VK_CONTROL, VK_SHIFT}, 'A', true}, {{VK_CONTROL, VK_MENU}, 'A', true},
      {{}, 'A', false},          {{VK_SHIFT}, 'A', false},            {{VK_CONTROL}, 'B', false},
  };
  for (const auto& c : cases) {
    // Selecting the middle line alone keeps one case's full selection from passing for the next
    // one's.
    log.SelectLines(1, 1);
    const KeysHeld keys(c.held);
    SendMessageW(form().Memo2, WM_KEYDOWN, c.key, 0);
    const auto selection = log.Selection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->first == 0 && selection->last == 2, c.selectsAll) << static_cast<char>(c.key);
  }
}

TEST_F(WindowTest, AClickInTheInputAreaSelectsAllOfIt) {
  // The empty text checks that a click also works with nothing to select.
  for (const Text& content : {InitialInputText(), Text()}) {
    SetInput(content);
    SendMessageW(form().RichEdit1, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
    SendMessageW(form().RichEdit1, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    CHARRANGE range = {};
    SendMessageW(form().RichEdit1, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    GETTEXTLENGTHEX query = {GTL_NUMCHARS, 1200};
    const auto length = static_cast<LONG>(SendMessageW(form().RichEdit1, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
    EXPECT_EQ(range.cpMin, 0);
    // A rich edit selection can take in the final paragraph mark, which the length leaves out, so
    // the end may lie past it.
    EXPECT_GE(range.cpMax, length);
  }
}

TEST_F(WindowTest, AButtonReleasedOverTheInputAreaIsNoClickThere) {
  // An empty selection at 2 would show a select-all, which starts at 0.
  SendMessageW(form().RichEdit1, EM_SETSEL, 2, 2);
  SendMessageW(form().RichEdit1, WM_LBUTTONUP, 0, MAKELPARAM(20, 20));  // went down elsewhere
  CHARRANGE range = {};
  SendMessageW(form().RichEdit1, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.cpMin, 2);
  EXPECT_EQ(range.cpMax, 2);
}

TEST(WithFullStop, AddsAStopAfterTextThatEndsAboveTheStop) {
  // The expected results follow the last character's code against that of the full stop, 0x2E: a
  // colon (0x3A) and letters gain a stop, while "!" (0x21), ")" (0x29) and the stop itself do not.
  // Empty text stays empty.
  const std::pair<Text, Text> cases[] = {
      {u"Cannot open clipboard: Access is denied", u"Cannot open clipboard: Access is denied."},
      {u"Out of memory", u"Out of memory."},
      {u"Done.", u"Done."},
      {u"Really!", u"Really!"},
      {u"(see above)", u"(see above)"},
      {u"path:", u"path:."},
      {u"", u""},
      {u"Файл", u"Файл."},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(WithFullStop(message), shown) << Utf8(message);
}

}  // namespace
}  // namespace ap::ui::testing
