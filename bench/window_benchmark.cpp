// The window's paths timed under Wine (or Windows), from the click to the
// closed result file and the log drawn, the window handling its messages
// meanwhile (its progress bar and log shown as the run goes); and, for the
// cost of that, the same run's own steps alone on one thread, no window
// taking part (ConvertToResultFile), in pairs: the median of the pairs'
// differences, with the clipboard's hand-over (GetClipboardData, which varies
// by a second under Wine) left out of both, is the live window's cost:
//   window_benchmark.exe TABLE button2 [RUNS]   the table offered on the
//       clipboard by another program (ui_test_helper.exe beside this one, when
//       it is there), Button2; then arrow keys in the input area, the log read
//       through a small buffer (as a screen reader does), its length asked,
//       and the whole log selected and copied
//   window_benchmark.exe TABLE button1 [RUNS]   the table loaded into the input
//       area by stream, Button1
//   window_benchmark.exe TABLE file [RUNS]      the table file itself, as the
//       command line or a drop on the window gives it; then the log's length asked
// A last argument "hashed" ticks the check box that hashes phones and e-mails.
// TABLE is UTF-8, as bench/generate.py writes it. Each path runs in a process
// of its own, so that the peak memory printed at the end is that path's.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/line_store.h"
#include "core/utf8.h"
#include "hashing/system_sha256.h"
#include "ui/processing_command.h"
#include "ui/table_file_source.h"
#include "ui/text_controls.h"
#include "ui/uMain.h"
#include "ui/wide_text.h"
#include "platform/win32_handles.h"

using namespace ap;
using namespace ap::ui;

namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Report(const char* what, std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  std::printf("%-32s median %6.2f s  (min %.2f, max %.2f, %zu runs)\n", what, runs[runs.size() / 2], runs.front(),
              runs.back(), runs.size());
  return runs[runs.size() / 2];
}

// One run timed: the whole, the part of it that the clipboard's hand-over
// took (GetClipboardData; none on the other paths), and the CPU time of this
// thread, the window's, meanwhile.
struct Timed {
  double seconds = 0, handOver = 0, windowCpu = 0;
  double own() const { return seconds - handOver; }
};

double ThreadCpuSeconds() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  const auto value = [](FILETIME time) { return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime; };
  return (value(kernel) + value(user)) / 1e7;
}

// Times a run; `handOver` is what the run's clipboard read reports, if any.
Timed TimeRun(const std::function<void()>& work, const std::chrono::steady_clock::duration& handOver) {
  const double cpu = ThreadCpuSeconds();
  const double seconds = Seconds(work);
  return {seconds, std::chrono::duration<double>(handOver).count(), ThreadCpuSeconds() - cpu};
}

// The two ways of the same run, timed in pairs, in turns, each first every
// other time, after an untimed run of each: the two of a pair meet the
// machine alike, so their difference is the live window's cost whatever the
// machine is doing meanwhile.
struct Pair {
  Timed live, alone;
};
std::vector<Pair> TimeInTurns(const std::function<Timed()>& live, const std::function<Timed()>& alone, int runs) {
  live();
  alone();
  std::vector<Pair> pairs(static_cast<std::size_t>(runs));
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (i % 2 == 0) pairs[i].live = live();
    pairs[i].alone = alone();
    if (i % 2 == 1) pairs[i].live = live();
  }
  return pairs;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Of>
std::vector<double> Each(const std::vector<Pair>& pairs, Of of) {
  std::vector<double> values;
  for (const Pair& pair : pairs) values.push_back(of(pair));
  return values;
}

// The live window's cost: the median of the paired differences of the runs'
// own times (the clipboard's hand-over left out of both), against the
// median of the steps alone.
void ReportPairs(const char* path, const std::vector<Pair>& pairs) {
  Report((std::string(path) + ": click to file and log").c_str(), Each(pairs, [](const Pair& p) { return p.live.seconds; }));
  Report((std::string(path) + ": the run's steps alone").c_str(), Each(pairs, [](const Pair& p) { return p.alone.seconds; }));
  const double handOver = Median(Each(pairs, [](const Pair& p) { return p.live.handOver + p.alone.handOver; })) / 2;
  if (handOver > 0) {
    Report("  clipboard's hand-over, live", Each(pairs, [](const Pair& p) { return p.live.handOver; }));
    Report("  clipboard's hand-over, alone", Each(pairs, [](const Pair& p) { return p.alone.handOver; }));
  }
  const double alone = Median(Each(pairs, [](const Pair& p) { return p.alone.own(); }));
  const double live = Median(Each(pairs, [](const Pair& p) { return p.live.own(); }));
  const double difference = Median(Each(pairs, [](const Pair& p) { return p.live.own() - p.alone.own(); }));
  std::printf("%-32s live %.3f s, alone %.3f s (medians, hand-over left out)\n", "own time", live, alone);
  std::printf("%-32s %+.3f s = %+.1f %% of the steps alone (median of %zu paired differences)\n", "the live window's cost",
              difference, 100 * difference / alone, pairs.size());
  std::printf("%-32s %.3f s (median)\n", "window thread's CPU, live", Median(Each(pairs, [](const Pair& p) { return p.live.windowCpu; })));
}

double PeakMemoryMb() {
  PROCESS_MEMORY_COUNTERS counters = {sizeof counters};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize / 1e6;
}

// Starts the helper that offers the table on the clipboard, as another
// program that copied it would; false when there is none.
bool OfferFromAnotherProgram(const std::filesystem::path& table, win32::UniqueHandle& process) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::filesystem::path helper = std::filesystem::path(self).parent_path() / L"ui_test_helper.exe";
  if (!std::filesystem::exists(helper)) return false;
  std::wstring command = L"\"" + helper.wstring() + L"\" offer-text \"" + std::filesystem::absolute(table).wstring() + L"\"";
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) return false;
  process.reset(info.hProcess);
  const win32::UniqueHandle thread(info.hThread);
  for (int i = 0; i < 600; ++i) {  // until its text is there
    Sleep(100);
    DWORD owner = 0;
    if (GetWindowThreadProcessId(GetClipboardOwner(), &owner) != 0 && owner == info.dwProcessId) return true;
  }
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::wstring mode = argc > 2 ? argv[2] : L"";
  if (argc < 3 || (mode != L"button1" && mode != L"button2" && mode != L"file")) {
    std::fputs("usage: window_benchmark.exe TABLE button1|button2|file [RUNS [hashed]]\n", stderr);
    return 2;
  }
  const std::filesystem::path table = argv[1];
  const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 9;
  const bool hashed = argc > 4 && std::wstring(argv[4]) == L"hashed";
  const auto folder = std::filesystem::temp_directory_path() / "audienceprep-window-benchmark";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  TForm1 form;
  std::uint32_t tick = 1;
  std::uintmax_t resultBytes = 0;
  form.resultFilePlace.folder = [&] { return ToText(folder.wstring()) + u"\\"; };
  form.resultFilePlace.tickCount = [&] { return tick++; };
  form.resultFilePlace.open = [&](const Text& path) {
    resultBytes = std::filesystem::file_size(ToPath(path));
    std::filesystem::remove(ToPath(path));
  };
  form.showError = [](const Text& message) { std::printf("error: %s\n", ToUtf8(message).c_str()); };
  form.Show(SW_SHOWNOACTIVATE);
  if (hashed) SendMessageW(form.CheckBox1, BM_SETCHECK, BST_CHECKED, 0);
  Pump();
  // The click, then the message loop until the run is over.
  // As the program's message loop: a wait for the next message, no polling.
  const auto waitForRun = [&] {
    MSG message;
    while (form.Running() && GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    UpdateWindow(form.Memo2);  // the log drawn
  };
  const auto click = [&](HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
    waitForRun();
  };
  // The same run's steps alone, here, as the run's thread takes them.
  std::optional<SystemSha256> sha256;
  if (hashed) sha256.emplace();
  const auto alone = [&](TableSource source) {
    LineStore log;
    RunControl control;
    const SavedFile saved = ConvertToResultFile(
        {.source = std::move(source), .place = form.resultFilePlace, .hash = sha256 ? &*sha256 : nullptr}, log, control);
    form.resultFilePlace.open(saved.path);
  };
  std::vector<double> seconds;
  double textMb = 0;
  if (mode == L"button2") {
    win32::UniqueHandle offering;
    if (!OfferFromAnotherProgram(table, offering)) {
      const Text text = FromUtf8(ReadBytes(table));
      WriteClipboardText(form.handle(), text);
      std::puts("(no ui_test_helper.exe: the table is offered by this program)");
    }
    std::chrono::steady_clock::duration handOver{};
    form.readClipboard = [&] { return ReadClipboardText(nullptr, &handOver); };
    const auto live = [&] { return TimeRun([&] { click(form.Button2); }, handOver); };
    const auto steps = [&] { return TimeRun([&] { alone(TextSource(form.readClipboard)); }, handOver); };
    ReportPairs("Button2", TimeInTurns(live, steps, runs));
    textMb = ReadClipboardText(form.handle()).size() * 2 / 1e6;
    // A key in the input area: the first makes the other program's table our
    // plain text; while it is ours, the next ones leave it alone.
    const auto key = [&] { SendMessageW(form.RichEdit1, WM_KEYDOWN, VK_DOWN, 0); };
    std::printf("%-32s %13.3f s\n", "first arrow key, table theirs", Seconds(key));
    seconds.clear();
    for (int i = 0; i < runs; ++i) seconds.push_back(Seconds(key));
    Report("next arrow keys, table ours", seconds);
    seconds.clear();
    for (int i = 0; i < runs; ++i) {
      wchar_t buffer[256];
      seconds.push_back(Seconds([&] { SendMessageW(form.Memo2, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer)); }));
    }
    Report("log read through 256 units", seconds);
    seconds.clear();
    for (int i = 0; i < runs; ++i) {
      seconds.push_back(Seconds([&] { SendMessageW(form.Memo2, WM_GETTEXTLENGTH, 0, 0); }));
    }
    Report("log's length asked", seconds);
    seconds.clear();
    for (int i = 0; i < runs; ++i) {
      seconds.push_back(Seconds([&] {
        form.log().SelectAll();
        SendMessageW(form.Memo2, WM_COPY, 0, 0);
      }));
    }
    Report("whole log selected and copied", seconds);
    if (offering) TerminateProcess(offering.get(), 0);
  } else if (mode == L"file") {
    // As the command line or a drop gives the file: no clipboard, no input area.
    const Text path = ToText(std::filesystem::absolute(table).wstring());
    const std::chrono::steady_clock::duration none{};
    const auto live = [&] {
      return TimeRun([&] {
        form.OpenFiles({path});
        waitForRun();
      }, none);
    };
    const auto steps = [&] { return TimeRun([&] { alone(FileSource(path)); }, none); };
    ReportPairs("file", TimeInTurns(live, steps, runs));

    for (int i = 0; i < runs; ++i) {
      seconds.push_back(Seconds([&] { SendMessageW(form.Memo2, WM_GETTEXTLENGTH, 0, 0); }));
    }
    Report("log's length asked", seconds);
    const double fileMb = std::filesystem::file_size(table) / 1e6;
    std::printf("file %.1f MB, result file %.1f MB, log %zu lines; peak memory %.0f MB (100 + 2 x (file + result) = %.0f MB)\n",
                fileMb, resultBytes / 1e6, form.log().lines().size(), PeakMemoryMb(), 100 + 2 * (fileMb + resultBytes / 1e6));
    std::filesystem::remove_all(folder);
    return 0;
  } else {
    Text text = FromUtf8(ReadBytes(table));
    textMb = text.size() * 2 / 1e6;
    std::printf("%-32s %13.2f s\n", "input area loaded by stream", Seconds([&] { StreamIntoRichEdit(form.RichEdit1, text); }));
    text = Text();
    const std::chrono::steady_clock::duration none{};
    const auto live = [&] { return TimeRun([&] { click(form.Button1); }, none); };
    const auto steps = [&] { return TimeRun([&] { alone(TextSource(RichEditText(form.RichEdit1))); }, none); };
    ReportPairs("Button1", TimeInTurns(live, steps, runs));
  }
  std::printf("table %.1f MB as UTF-16, result file %.1f MB, log %zu lines; peak memory %.0f MB (2 x (table + file) = %.0f MB)\n",
              textMb, resultBytes / 1e6, form.log().lines().size(), PeakMemoryMb(), 2 * (textMb + resultBytes / 1e6));
  std::filesystem::remove_all(folder);
  return 0;
}
