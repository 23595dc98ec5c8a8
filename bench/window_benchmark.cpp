// The window's path timed under Wine (or Windows): a generated table of N rows
// through the clipboard and Button2, and through the input area and Button1,
// from the click to the closed result file.
//   window_benchmark.exe [ROWS]   (default 100000)
#include <windows.h>
#include <richedit.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "core/utf8.h"
#include "ui/text_controls.h"
#include "ui/uMain.h"
#include "ui/wide_text.h"
#include "ui/win32_handles.h"

using namespace ap;
using namespace ap::ui;

namespace {

Text Table(int rows) {
  Text table = u"№\tИНН\tКомпания\tphone\temail\tГород\tКомментарий\r\n";
  for (int i = 1; i <= rows; ++i) {
    const Text n = ToText(std::to_wstring(1000000 + i));
    table += n + u"\t77" + n + u"00\tООО \"\"Ромашка\"\"\t+7 (912) " + n.substr(1, 3) + u"-" + n.substr(4, 2) + u"-" +
             n.substr(5, 2) + u"; 8 912 345 67 90, 12-34\t Client" + n + u"@Example.RU , c" + n +
             u"@example.com\tМосква\tпостоянный клиент\r\n";
  }
  return table;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const auto folder = std::filesystem::temp_directory_path() / "audienceprep-window-benchmark";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  TForm1 form;
  std::uint32_t tick = 1;
  form.resultFilePlace.folder = [&] { return ToText(folder.wstring()) + u"\\"; };
  form.resultFilePlace.tickCount = [&] { return tick++; };
  form.resultFilePlace.open = [](const Text&) {};
  form.showError = [](const Text& message) { std::printf("error: %s\n", ToUtf8(message).c_str()); };
  form.Show(SW_SHOWNOACTIVATE);

  const Text table = Table(rows);
  std::printf("%d rows, %.1f MB as UTF-16\n", rows, table.size() * 2 / 1e6);
  std::printf("clipboard set:               %7.2f s\n", Seconds([&] { WriteClipboardText(form.handle(), table); }));
  std::printf("Button2 (clipboard) to file: %7.2f s\n", Seconds([&] { SendMessageW(form.Button2, BM_CLICK, 0, 0); }));
  std::printf("input area loaded (stream):  %7.2f s\n", Seconds([&] { StreamIntoRichEdit(form.RichEdit1, table); }));
  std::printf("Button1 (input area) to file:%7.2f s\n", Seconds([&] { SendMessageW(form.Button1, BM_CLICK, 0, 0); }));
  std::printf("log lines: %zu\n", form.log().lines().size());
  std::filesystem::remove_all(folder);
  return 0;
}
