// Runs of a million rows: the window answers at every moment of them, shows
// how far they are, and stops them on request or when it is closed.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "core/line_store.h"
#include "core/tests/support/list_conversion.h"
#include "liveness_check.h"
#include "window_test_support.h"

namespace ap::ui::testing {
namespace {

using std::chrono::steady_clock;

// A CRM's export: one phone and one address a row, every tenth phone cell
// with a number too short to keep. About 110 MB as UTF-16.
const Text& MillionRowTable() {
  static const Text table = [] {
    Text text = u"ИНН\tphone\temail\r\n";
    text.reserve(56'000'000);
    char row[96];
    for (int i = 0; i < 1'000'000; ++i) {
      const int length = std::snprintf(row, sizeof row, "77%08d\t+7 (9%02d) %03d-%02d-%02d%s\tUser%d@Example.ru\r\n", i,
                                       i % 100, i / 100 % 1000, i / 7 % 100, i % 97, i % 10 == 0 ? ", 12-34" : "", i);
      text.append(row, row + length);
    }
    return text;
  }();
  return table;
}

// The converter's bytes of the table: the file, and the log with its lines each ended by LF.
struct Converted {
  std::string file, log;
};
const Converted& MillionRowResult() {
  static const Converted result = [] {
    ap::testing::StringSink rows, log;
    ConvertTable(MillionRowTable(), rows, log);
    return Converted{std::move(rows.text), std::move(log.text)};
  }();
  return result;
}

// The log area's lines as the conversion writes them, each ended by LF.
std::string LogBytes(const LineStore& lines, std::size_t count) {
  std::string bytes;
  for (std::size_t index = 0; index < count; ++index) (bytes += lines.Line(index)) += '\n';
  return bytes;
}

// Where two large byte strings first differ, for a failure message that
// does not print them whole.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  if (a == actual.end() && e == expected.end()) return "equal";
  const std::size_t at = static_cast<std::size_t>(a - actual.begin());
  return "differ at byte " + std::to_string(at) + " of " + std::to_string(actual.size()) + " (expected " +
         std::to_string(expected.size()) + "): \"" + actual.substr(at > 40 ? at - 40 : 0, 120) + "\" instead of \"" +
         expected.substr(at > 40 ? at - 40 : 0, 120) + "\"";
}

// Another program offers the text on the clipboard, as a spreadsheet does
// after a copy, for the life of this object.
class ClipboardOfferedElsewhere {
 public:
  explicit ClipboardOfferedElsewhere(TextView text)
      : file_(std::filesystem::temp_directory_path() /
              ("audienceprep-offered-" + std::to_string(GetCurrentProcessId()) + ".txt")) {
    std::ofstream(file_, std::ios::binary) << ToUtf8(text);
    helper_ = std::make_unique<Helper>(L"offer-text \"" + file_.wstring() + L"\"");
  }
  ~ClipboardOfferedElsewhere() {
    helper_->End();
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
  }
  // Waits until the text is there.
  bool offering() const {
    for (int i = 0; helper_->started() && i < 600; ++i) {
      DWORD owner = 0;
      if (GetWindowThreadProcessId(GetClipboardOwner(), &owner) != 0 && owner == helper_->id()) return true;
      Sleep(100);
    }
    return false;
  }

 private:
  std::filesystem::path file_;
  std::unique_ptr<Helper> helper_;
};

// What the window's progress bar is told.
class ProgressRecorder {
 public:
  explicit ProgressRecorder(HWND bar) : bar_(bar) { SetWindowSubclass(bar_, Record, 1, reinterpret_cast<DWORD_PTR>(this)); }
  ~ProgressRecorder() { RemoveWindowSubclass(bar_, Record, 1); }
  std::vector<int> positions;
  std::vector<bool> marquees;  // turned on or off

 private:
  static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<ProgressRecorder*>(data);
    if (message == PBM_SETPOS) self->positions.push_back(static_cast<int>(wParam));
    if (message == PBM_SETMARQUEE) self->marquees.push_back(wParam != 0);
    return DefSubclassProc(window, message, wParam, lParam);
  }
  HWND bar_;
};

bool Marquee(HWND bar) { return (GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) != 0; }
int Position(HWND bar) { return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)); }

// A table copied in a spreadsheet, a double click on Button2: the window
// answers throughout, the progress bar rises to its end, and the log shows
// its lines as they come. The click that follows the start is passed over.
TEST_F(WindowTest, AMillionRowRunAnswersThroughoutAndShowsItsProgress) {
  const ClipboardOfferedElsewhere offered(MillionRowTable());
  ASSERT_TRUE(offered.offering());
  const ProgressRecorder progress(form().ProgressBar1);
  std::vector<std::size_t> logSizes;
  {
    LivenessCheck liveness(form().handle(), form().Memo2);
    SendMessageW(form().Button2, BM_CLICK, 0, 0);
    EXPECT_EQ(WindowText(form().Button2), u"Остановить");
    SendMessageW(form().Button2, BM_CLICK, 0, 0);  // the second half of a double click
    PumpWhile([&] {
      logSizes.push_back(form().log().lines().size());
      return form().Running();
    });
    liveness.Finish();
    EXPECT_EQ(liveness.Failed(), 0);
    EXPECT_GE(liveness.Made(), 10);  // the run lasted half a second at least, on a fast machine too
    const std::wstring firstLine = L"Найдена колонка phone: позиция 1";  // the log read while the run wrote it
    EXPECT_TRUE(std::any_of(liveness.logStarts.begin(), liveness.logStarts.end(),
                            [&](const std::wstring& start) { return start.starts_with(firstLine); }));
  }

  EXPECT_TRUE(errors_.empty()) << Utf8(errors_.empty() ? Text() : errors_[0]);
  EXPECT_EQ(FirstDifference(FileBytes(ResultPath(tick_)), MillionRowResult().file), "equal");
  const LineStore& lines = form().log().lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::count(MillionRowResult().log.begin(), MillionRowResult().log.end(), '\n')) + 2);
  EXPECT_EQ(FirstDifference(LogBytes(lines, lines.size() - 2), MillionRowResult().log), "equal");
  EXPECT_EQ(opened_, std::vector<Text>{ResultPath(tick_)});
  ExpectIdle();

  // A marquee while the clipboard was read, then the share converted, rising to the end.
  ASSERT_FALSE(progress.marquees.empty());
  EXPECT_TRUE(progress.marquees.front());
  EXPECT_FALSE(progress.marquees.back());
  ASSERT_FALSE(progress.positions.empty());
  EXPECT_TRUE(std::is_sorted(progress.positions.begin(), progress.positions.end()));
  EXPECT_EQ(progress.positions.back(), TForm1::kProgressRange);
  const std::set<int> between(std::upper_bound(progress.positions.begin(), progress.positions.end(), 0),
                              std::lower_bound(progress.positions.begin(), progress.positions.end(), TForm1::kProgressRange));
  // How many of the window's ticks fall within the conversion depends on the
  // machine's cores (a fast one converts a million rows in a few ticks): at
  // least one shows a share between none and all.
  EXPECT_GE(between.size(), 1u);
  // The log's lines came while the run went on.
  EXPECT_TRUE(std::any_of(logSizes.begin(), logSizes.end(),
                          [&](std::size_t size) { return size > 0 && size < lines.size() - 2; }));
}

// Stopped once the conversion is under way, the run keeps its lines so far
// and leaves no file; the next run of the same table is as if none had been stopped.
TEST_F(WindowTest, AStopInTheMiddleLeavesNoFileAndTheNextRunIsUndisturbed) {
  PutTextOnClipboard(MillionRowTable());
  SendMessageW(form().Button2, BM_CLICK, 0, 0);
  const auto started = steady_clock::now();
  PumpWhile([&] {
    return form().Running() && (Position(form().ProgressBar1) == 0 || steady_clock::now() - started < TForm1::kStopClickDelay);
  });
  ASSERT_TRUE(form().Running()) << "the run ended before it could be stopped";
  EXPECT_LT(Position(form().ProgressBar1), TForm1::kProgressRange);
  Click(form().Button2);  // reads "Остановить"

  const LineStore& lines = form().log().lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(form().log().LineText(lines.size() - 1), kRunStoppedLine);
  const std::string soFar = LogBytes(lines, lines.size() - 1);
  EXPECT_TRUE(MillionRowResult().log.starts_with(soFar));
  EXPECT_LT(soFar.size(), MillionRowResult().log.size());
  EXPECT_TRUE(FilesInFolder().empty());
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(errors_.empty());
  ExpectIdle();

  Click(form().Button2);
  EXPECT_EQ(FirstDifference(FileBytes(ResultPath(tick_)), MillionRowResult().file), "equal");
  EXPECT_EQ(FirstDifference(LogBytes(lines, lines.size() - 2), MillionRowResult().log), "equal");
  EXPECT_EQ(form().log().LineText(lines.size() - 1), u"Открываем файл");
  EXPECT_TRUE(errors_.empty());
}

// Esc while the clipboard is still being read stops the run as soon as it is
// read: no line of the conversion, no file. A second Esc changes nothing.
TEST_F(WindowTest, EscAtTheStartStopsTheRunOnceTheClipboardIsRead) {
  PutTextOnClipboard(MillionRowTable());
  for (const int escapes : {1, 2}) {
    SendMessageW(form().Button2, BM_CLICK, 0, 0);
    for (int i = 0; i < escapes; ++i) SendMessageW(form().Button2, WM_KEYDOWN, VK_ESCAPE, 0);
    WaitForRun();
    EXPECT_EQ(Log(), StringList{kRunStoppedLine}) << escapes;
    EXPECT_TRUE(FilesInFolder().empty()) << escapes;
    ExpectIdle();
  }
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(errors_.empty());
}

// Closed during a run, while the clipboard is read or once the conversion is
// under way, the window stops the run and closes when it has ended.
TEST_F(WindowTest, ClosedDuringARunTheWindowStopsItThenCloses) {
  const struct {
    const char* when;
    bool offeredElsewhere;
    bool waitForProgress;
  } cases[] = {{"while the clipboard is read from another program", true, false},
               {"during the conversion", false, true}};
  for (const auto& c : cases) {
    MakeForm();
    std::optional<ClipboardOfferedElsewhere> offered;
    if (c.offeredElsewhere) {
      offered.emplace(MillionRowTable());
      ASSERT_TRUE(offered->offering());
    } else {
      PutTextOnClipboard(MillionRowTable());
    }
    SendMessageW(form().Button2, BM_CLICK, 0, 0);
    if (c.waitForProgress) PumpWhile([&] { return form().Running() && Position(form().ProgressBar1) == 0; });
    ASSERT_TRUE(form().Running()) << c.when;
    EXPECT_EQ(Marquee(form().ProgressBar1), !c.waitForProgress) << c.when;
    const HWND frame = form().handle();
    SendMessageW(frame, WM_SYSCOMMAND, SC_CLOSE, 0);  // the close button
    EXPECT_TRUE(IsWindow(frame)) << c.when;          // until the run has stopped
    PumpWhile([&] { return IsWindow(frame) != FALSE; });

    EXPECT_FALSE(form().Running()) << c.when;
    const LineStore& lines = form().log().lines();
    ASSERT_FALSE(lines.empty()) << c.when;
    EXPECT_EQ(form().log().LineText(lines.size() - 1), kRunStoppedLine) << c.when;
    EXPECT_EQ(lines.size() > 1, c.waitForProgress) << c.when;  // the lines so far stay
    EXPECT_TRUE(FilesInFolder().empty()) << c.when;
    EXPECT_TRUE(opened_.empty()) << c.when;
    EXPECT_TRUE(errors_.empty()) << c.when;
  }
}

}  // namespace
}  // namespace ap::ui::testing
