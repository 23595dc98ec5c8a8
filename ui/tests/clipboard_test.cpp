/*
 * Drives the window's input area and buttons with messages sent straight to their handles, then
 * checks what the clipboard, the input area, the log, the result file or `errors_` holds
 * afterwards. A test first puts its own content on the system clipboard, which the whole desktop
 * shares, or has a helper process hold the clipboard open so that the window's attempts to open it
 * fail. A key sent to the input area turns the clipboard into plain text owned by the form, and
 * the paste and ownership tests build on that step. Sessions opened here to look at raw clipboard
 * data are kept in short scopes, since the clipboard can be open only once at a time.
 */
#include <richedit.h>

#include <algorithm>
#include <array>
#include <vector>

#include "core/text_format.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

bool Has(const std::vector<UINT>& formats, UINT format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Another process holds the clipboard open for the life of this object.
class ClipboardHeldElsewhere {
 public:
  // Both events exist before the helper starts, because members are initialised in the order they
  // are declared; the helper is given their names. The process id in the name keeps two test
  // programs running at once from sharing events. They are manual-reset, so a wait that succeeds
  // leaves them signalled.
  ClipboardHeldElsewhere()
      : name_(L"audienceprep-test-" + std::to_wstring(GetCurrentProcessId())),
        ready_(CreateEventW(nullptr, TRUE, FALSE, (name_ + L"-ready").c_str())),
        release_(CreateEventW(nullptr, TRUE, FALSE, (name_ + L"-release").c_str())),
        helper_(L"hold-clipboard " + name_ + L"-ready " + name_ + L"-release") {}
  // Signals before any member is destroyed. `helper_` then goes first, being declared last, while
  // the event handles are still open.
  ~ClipboardHeldElsewhere() { SetEvent(release_.get()); }
  // Waits up to 20 seconds for the helper's signal. False also when the helper did not start, so a
  // test asserts this before it relies on a blocked clipboard.
  bool holding() const { return helper_.started() && WaitForSingleObject(ready_.get(), 20000) == WAIT_OBJECT_0; }

 private:
  std::wstring name_;
  win32::UniqueHandle ready_, release_;
  Helper helper_;
};

TEST_F(WindowTest, AnyKeyInTheInputAreaLeavesOnlyPlainTextOnTheClipboard) {
  const UINT html = RegisterClipboardFormatW(L"HTML Format");
  PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(u"a\tb")}, {html, "<table><tr><td>a</td><td>b</td></tr></table>"}});
  // Shift alone types nothing, which shows that the key itself sets off the conversion, not a
  // paste.
  SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_SHIFT, 0);
  const auto formats = ClipboardFormats();
  EXPECT_TRUE(Has(formats, CF_UNICODETEXT));
  EXPECT_FALSE(Has(formats, html));
  EXPECT_EQ(ReadClipboardText(form().handle()), u"a\tb");
  EXPECT_EQ(GetClipboardOwner(), form().handle());
}

TEST_F(WindowTest, AKeyTurnsAPictureAloneIntoAnEmptyText) {
  BITMAPINFOHEADER picture = {sizeof picture, 1, 1, 1, 32, BI_RGB};
  std::string dib(reinterpret_cast<const char*>(&picture), sizeof picture);
  // The single pixel: 1 x 1 at 32 bits is 4 bytes after the header.
  dib.append(4, '\x7F');
  PutOnClipboard({{CF_DIB, dib}});
  SendMessageW(form().RichEdit1, WM_KEYDOWN, 'Q', 0);
  const auto formats = ClipboardFormats();
  EXPECT_FALSE(Has(formats, CF_DIB));
  // Windows offers CF_BITMAP by itself whenever CF_DIB is present, so both must be gone.
  EXPECT_FALSE(Has(formats, CF_BITMAP));
  EXPECT_TRUE(Has(formats, CF_UNICODETEXT));
  EXPECT_EQ(ReadClipboardText(form().handle()), u"");
}

TEST_F(WindowTest, AKeyCutsClipboardTextAtItsNull) {
  // The length is given because a plain literal would end at its null: 4 characters, the null and
  // 7 more make 12.
  PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(Text(u"kept\0dropped", 12))}});
  SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_END, 0);
  {
    const win32::ClipboardSession clipboard(nullptr);
    ASSERT_TRUE(clipboard.open());
    const win32::GlobalLockGuard lock(GetClipboardData(CF_UNICODETEXT));
    EXPECT_EQ(lock.size(), 10u);  // "kept" and its null
  }
  EXPECT_EQ(ReadClipboardText(form().handle()), u"kept");
}

TEST_F(WindowTest, CtrlVPastesTheSpreadsheetCellsAsPlainText) {
  const UINT rtf = RegisterClipboardFormatW(L"Rich Text Format");
  PutOnClipboard({{CF_UNICODETEXT, Utf16Bytes(u"phone\temail\r\n9001112233\tA@B.RU\r\n")},
                  {rtf, "{\\rtf1\\ansi {\\b BOLD} RICH}"}});
  SetFocus(form().RichEdit1);
  SendMessageW(form().RichEdit1, EM_SETSEL, 0, -1);
  {
    // WM_KEYDOWN carries no modifier state, so Ctrl must be held separately while the V is
    // handled.
    const KeysHeld ctrl({VK_CONTROL});
    SendMessageW(form().RichEdit1, WM_KEYDOWN, 'V', 0);
  }
  Pump();
  // The closing line break of the pasted text leaves an empty third line.
  EXPECT_EQ(RichEditLines(form().RichEdit1), (StringList{u"phone\temail", u"9001112233\tA@B.RU", u""}));
  Click(form().Button1);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), "\xEF\xBB\xBF\"phone\",\"email\"\r\n\"79001112233\",\"a@b.ru\"\r\n");
}

// Gives exactly `characters` characters: a header of 17, as many whole rows of 47 as fit, then a
// last line of x's. For 2000001 that is 42552 rows and 40 x's. `characters` must be at least 17,
// or the unsigned subtraction wraps.
Text TableOfCharacters(std::size_t characters) {
  const Text row = u"7700000001\t+7 (900) 000-00-01\tname@example.ru\r\n";
  Text table = u"ИНН\tphone\temail\r\n";
  while (table.size() + row.size() <= characters) table += row;
  return table + Text(characters - table.size(), u'x');
}

void PressPaste(HWND control, bool shiftInsert) {
  SetFocus(control);
  const KeysHeld keys({static_cast<BYTE>(shiftInsert ? VK_SHIFT : VK_CONTROL)});
  SendMessageW(control, WM_KEYDOWN, shiftInsert ? VK_INSERT : 'V', 0);
}

// While this window owns the clipboard, it holds our plain text already: a
// key leaves it as it is (an arrow key would otherwise copy a 200 MB table
// out and back), and a paste still inserts it.
TEST_F(WindowTest, AKeyLeavesTheClipboardAloneWhileThisWindowOwnsIt) {
  PutTextOnClipboard(u"phone\temail\r\n9001112233\ta@b.ru");
  SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_HOME, 0);  // made plain text, and ours
  // The sequence number changes with each change of the clipboard, so it also reveals a rewrite
  // with the very same text.
  const DWORD written = GetClipboardSequenceNumber();
  for (const WPARAM key : {WPARAM{VK_DOWN}, WPARAM{VK_END}, WPARAM{'Q'}}) SendMessageW(form().RichEdit1, WM_KEYDOWN, key, 0);
  EXPECT_EQ(GetClipboardSequenceNumber(), written);
  EXPECT_EQ(GetClipboardOwner(), form().handle());
  EXPECT_EQ(ReadClipboardText(form().handle()), u"phone\temail\r\n9001112233\ta@b.ru");

  SetFocus(form().RichEdit1);
  SendMessageW(form().RichEdit1, EM_SETSEL, 0, -1);
  PressPaste(form().RichEdit1, false);
  Pump();
  EXPECT_EQ(RichEditLines(form().RichEdit1), (StringList{u"phone\temail", u"9001112233\ta@b.ru"}));
  EXPECT_EQ(GetClipboardSequenceNumber(), written);

  // Put there by another program, it is made ours again by the next key.
  PutTextOnClipboard(u"theirs");
  const DWORD theirs = GetClipboardSequenceNumber();
  SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_NE(GetClipboardSequenceNumber(), theirs);
  EXPECT_EQ(GetClipboardOwner(), form().handle());
  EXPECT_EQ(ReadClipboardText(form().handle()), u"theirs");

  // A format added by another program beside ours is gone after the next key.
  const UINT richText = RegisterClipboardFormatW(L"Rich Text Format");
  {
    // The clipboard is not emptied here, so the new format joins the text and the form stays the
    // owner: ownership alone does not tell that something was added.
    const win32::ClipboardSession clipboard(nullptr);
    ASSERT_TRUE(clipboard.open());
    win32::GlobalMemory block(GlobalAlloc(GMEM_MOVEABLE, 8));
    // Once SetClipboardData succeeds the system owns the block, so it is released here; after a
    // failure it is still ours to free.
    if (SetClipboardData(richText, block.get())) block.release();
  }
  const auto holdsRichText = [richText] {
    const std::vector<UINT> formats = ClipboardFormats();
    return std::find(formats.begin(), formats.end(), richText) != formats.end();
  };
  ASSERT_TRUE(holdsRichText());
  SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_FALSE(holdsRichText());
  EXPECT_EQ(ReadClipboardText(form().handle()), u"theirs");
}

TEST_F(WindowTest, APasteTooLargeForTheInputAreaIsRefusedAndPointsToTheClipboardButton) {
  const Text before = InputText();
  const Text tooLarge = TableOfCharacters(kMaxPasteCharacters + 1);
  PutTextOnClipboard(tooLarge);
  for (const bool shiftInsert : {false, true}) {
    errors_.clear();
    PressPaste(form().RichEdit1, shiftInsert);
    Pump();
    ASSERT_EQ(errors_.size(), 1u);
    const Text& message = errors_[0];
    EXPECT_TRUE(message.starts_with(u"Таблица в буфере обмена слишком велика")) << Utf8(message);
    EXPECT_NE(message.find(u"символов: 2000001"), Text::npos) << Utf8(message);
    EXPECT_NE(message.find(Concat(u"строк: ", CountLines(tooLarge))), Text::npos) << Utf8(message);
    EXPECT_NE(message.find(u"\"Обработать таблицу из буфера обмена\""), Text::npos);
    // The refusal comes before the text is touched: nothing is inserted, not even a part up to the
    // limit.
    EXPECT_EQ(InputText(), before);
  }
  // Other keys go on as before, and that button takes the table.
  errors_.clear();
  SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_END, 0);
  EXPECT_TRUE(errors_.empty());
  Click(form().Button2);
  EXPECT_TRUE(errors_.empty());
  const StringList log = Log();
  // Two lines are not counted as rows: the header and the last line of x's, which holds no
  // contact.
  EXPECT_NE(std::find(log.begin(), log.end(), Concat(u"Всего строк в новой таблице: ", CountLines(tooLarge) - 2)), log.end());
}

TEST_F(WindowTest, APasteOfAMillionCharactersIsTakenWhole) {
  const Text table = TableOfCharacters(kMaxPasteCharacters / 2);
  PutTextOnClipboard(table);
  SendMessageW(form().RichEdit1, EM_SETSEL, 0, -1);
  PressPaste(form().RichEdit1, false);
  Pump();
  EXPECT_TRUE(errors_.empty());
  EXPECT_TRUE(RichEditLines(form().RichEdit1) == SplitLines(table));
}

TEST_F(WindowTest, AClipboardHeldByAnotherProgramStopsButton2AndTheWindowRecovers) {
  SetInput(u"phone\temail\r\n9001112233\ta@b.ru");
  {
    const ClipboardHeldElsewhere held;
    ASSERT_TRUE(held.holding());
    Click(form().Button2);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].starts_with(u"Cannot open clipboard: ")) << Utf8(errors_[0]);
    // The prefix is 23 characters long, so a longer message means that a reason follows it.
    EXPECT_GT(errors_[0].size(), 23u);
    EXPECT_TRUE(Log().empty());  // cleared, and nothing read
    EXPECT_TRUE(opened_.empty());
    ExpectIdle();
  }
  Click(form().Button1);
  EXPECT_EQ(FileBytes(ResultPath(tick_)), "\xEF\xBB\xBF\"phone\",\"email\"\r\n\"79001112233\",\"a@b.ru\"\r\n");
  // Still the one error from Button2: the run from the input area added none.
  EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(WindowTest, AClipboardHeldByAnotherProgramKeepsTheKeyFromTheInputArea) {
  SetInput(u"abc");
  SendMessageW(form().RichEdit1, EM_SETSEL, 0, -1);
  const ClipboardHeldElsewhere held;
  ASSERT_TRUE(held.holding());
  SendMessageW(form().RichEdit1, WM_KEYDOWN, VK_DELETE, 0);
  // With everything selected, Delete would have emptied the area, so unchanged text means that the
  // key was held back.
  EXPECT_EQ(InputText(), u"abc");
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_TRUE(errors_[0].starts_with(u"Cannot open clipboard: "));
}

TEST_F(WindowTest, ClipboardOperationsFailWhileAnotherProgramHoldsIt) {
  const ClipboardHeldElsewhere held;
  ASSERT_TRUE(held.holding());
  EXPECT_THROW(ReadClipboardText(form().handle()), AppError);
  EXPECT_THROW(WriteClipboardText(form().handle(), u"x"), AppError);
}

TEST_F(WindowTest, WriteClipboardTextPutsExactlyOneTextWithItsNull) {
  // The empty text matters too: it must still put a block with its null there, 2 bytes at least.
  for (const Text& text : {Text(u"строка\tвторая"), Text()}) {
    WriteClipboardText(form().handle(), text);
    EXPECT_EQ(ReadClipboardText(form().handle()), text);
    const win32::ClipboardSession clipboard(nullptr);
    ASSERT_TRUE(clipboard.open());
    const win32::GlobalLockGuard lock(GetClipboardData(CF_UNICODETEXT));
    // At least, not exactly: a global memory block may be larger than was asked for. The first
    // text has 13 characters and so needs 28 bytes.
    ASSERT_GE(lock.size(), (text.size() + 1) * 2);
    EXPECT_EQ(static_cast<const char16_t*>(lock.data())[text.size()], 0);
  }
}

}  // namespace
}  // namespace ap::ui::testing
