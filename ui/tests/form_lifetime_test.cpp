// The window objects and their windows: however the window ends, no message
// reaches an object that is gone, no handle is used after its window went,
// and no error escapes a window procedure or opens a box while a window paints.
#include <memory>

#include "core/scope_exit.h"
#include "ui/window_object.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

TEST(WindowLifetime, NoMessageReachesAnObjectThatIsGoneHoweverTheWindowEnds) {
  const struct {
    const char* how;
    bool userCloses;
  } cases[] = {
      {"the user closes the window, then the form goes", true},
      {"the form goes with its window still open", false},
  };
  // OLE stays up on this thread beyond each form, as it does in a program
  // that uses it elsewhere: a drop target the system still holds would outlive its form.
  const win32::OleSession ole;
  for (const auto& c : cases) {
    const std::size_t before = WindowObjectLife::MessagesForGoneObjects();
    const int targetsBefore = FileDropTarget::Living();
    auto form = std::make_unique<TForm1>();
    std::vector<Text> errors;
    form->showError = [&](const Text& message) { errors.push_back(message); };
    form->Show(SW_SHOWNOACTIVATE);
    Pump();
    form->log().AddLines({u"a line", u"another line"});
    SetFocus(form->Memo2);  // the focus goes with the log's window
    const HWND frame = form->handle(), log = form->log().handle();
    ASSERT_TRUE(IsWindow(frame));
    ASSERT_TRUE(IsWindow(log));

    if (c.userCloses) {
      SendMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close button
      Pump();
      EXPECT_FALSE(IsWindow(frame)) << c.how;
      // Both objects let go of their windows as they went: the destructors
      // have no handle left to touch.
      EXPECT_EQ(form->handle(), nullptr) << c.how;
      EXPECT_EQ(form->log().handle(), nullptr) << c.how;
    }
    form.reset();
    Pump();
    EXPECT_FALSE(IsWindow(frame)) << c.how;
    EXPECT_FALSE(IsWindow(log)) << c.how;
    EXPECT_EQ(WindowObjectLife::MessagesForGoneObjects(), before) << c.how;
    EXPECT_EQ(FileDropTarget::Living(), targetsBefore) << c.how;  // revoked before its window went
    EXPECT_TRUE(errors.empty()) << c.how;
  }
}

// The counter that the test above reads does count: a window whose object
// went first has its messages turned away, not handed to the object.
TEST(WindowLifetime, AMessageForAnObjectThatIsGoneIsCountedAndNotDelivered) {
  const std::size_t before = WindowObjectLife::MessagesForGoneObjects();
  int object = 0;
  {
    const WindowObjectLife life(&object);
    EXPECT_TRUE(WindowObjectLife::Alive(&object));
  }
  EXPECT_EQ(WindowObjectLife::MessagesForGoneObjects(), before);
  EXPECT_FALSE(WindowObjectLife::Alive(&object));
  EXPECT_EQ(WindowObjectLife::MessagesForGoneObjects(), before + 1);
}

TEST_F(WindowTest, AnErrorOfAnyKindEndsItsHandlerAndIsShown) {
  const struct {
    std::function<void()> handler;
    Text shown;
  } cases[] = {
      {[] { throw AppError(u"Cannot open clipboard: Access is denied"); }, u"Cannot open clipboard: Access is denied"},
      {[] { throw std::bad_alloc(); }, u"Out of memory"},
      {[] { throw std::runtime_error("vector too long"); }, u"vector too long"},
      {[] { throw 42; }, u"Unknown error"},
  };
  for (const auto& c : cases) {
    errors_.clear();
    EXPECT_FALSE(form().Dispatch(c.handler));
    EXPECT_EQ(errors_, std::vector<Text>{c.shown});
  }
  EXPECT_TRUE(form().Dispatch([] {}));
}

// A box may not open while a window paints: an error raised there is shown
// once the message is done.
TEST_F(WindowTest, AnErrorWhileTheLogPaintsIsShownAfterThePainting) {
  std::vector<ErrorReport> reports;
  const ScopeExit restore([&, original = form().log().runCommand] { form().log().runCommand = original; });
  form().log().runCommand = [&](const std::function<void()>& command, ErrorReport when) {
    reports.push_back(when);
    form().Dispatch(command, when);
  };
  InvalidateRect(form().Memo2, nullptr, FALSE);
  UpdateWindow(form().Memo2);
  EXPECT_NE(std::count(reports.begin(), reports.end(), ErrorReport::AfterThisMessage), 0);
  reports.clear();
  SendMessageW(form().Memo2, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(reports, std::vector<ErrorReport>{ErrorReport::Now});

  EXPECT_FALSE(form().Dispatch([] { throw AppError(u"Out of memory"); }, ErrorReport::AfterThisMessage));
  EXPECT_TRUE(errors_.empty());
  Pump();
  EXPECT_EQ(errors_, std::vector<Text>{u"Out of memory"});
}

}  // namespace
}  // namespace ap::ui::testing
