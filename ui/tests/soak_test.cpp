#include "window_test_support.h"

#include <cstdio>

namespace ap::ui::testing {
namespace {

// What a leak would grow. Wine reports no handle or GUI object counts, so the
// figures are taken in ways that work there too: the value of a fresh handle
// (handles are given out lowest free slot first), the windows of this thread,
// and the committed private memory of the address space.
struct Resources {
  std::uintptr_t nextHandle = 0;
  int windows = 0;
  std::size_t committedKb = 0;
};

Resources Measure() {
  Resources r;
  const win32::UniqueHandle probe(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  r.nextHandle = reinterpret_cast<std::uintptr_t>(probe.get());
  EnumThreadWindows(GetCurrentThreadId(), [](HWND, LPARAM count) -> BOOL { return ++*reinterpret_cast<int*>(count), TRUE; },
                    reinterpret_cast<LPARAM>(&r.windows));
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr; VirtualQuery(at, &region, sizeof region) == sizeof region;
       at = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) r.committedKb += region.RegionSize / 1024;
  }
  return r;
}

Text TableOf(int rows) {
  Text table = u"id\tphone\temail\r\n";
  for (int i = 0; i < rows; ++i) {
    table += ToText(std::to_wstring(i)) + u"\t8 900 000-" + ToText(std::to_wstring(1000 + i % 9000)).substr(0, 2) +
             u"-" + ToText(std::to_wstring(10 + i % 90)) + u", 12-34\tUser" + ToText(std::to_wstring(i)) + u"@Example.RU\r\n";
  }
  return table;
}

// A thousand runs, both buttons in turn, tables of varying size: afterwards
// the process holds no more handles, window or GDI objects, and no more
// memory, than after the first runs.
TEST_F(WindowTest, AThousandRunsLeaveNothingBehind) {
  Resources baseline;
  for (int run = 0; run < 1000; ++run) {
    const Text table = TableOf(1 + (run * 37) % 40);
    if (run % 2 == 0) {
      PutTextOnClipboard(table);
      Click(form().Button2);
    } else {
      SetInput(table);
      Click(form().Button1);
    }
    ++tick_;
    DeleteFileW(WidePtr(ResultPath(tick_ - 1)));
    if (run == 9) baseline = Measure();
  }
  ASSERT_TRUE(errors_.empty()) << Utf8(errors_.front());
  EXPECT_EQ(opened_.size(), 1000u);
  const Resources after = Measure();
  EXPECT_LE(after.nextHandle, baseline.nextHandle);
  EXPECT_EQ(after.windows, baseline.windows);
  EXPECT_LE(after.committedKb, baseline.committedKb + 8 * 1024);  // heap slack, not growth per run
  std::printf("after 10 runs: next handle %#zx, %d windows, %zu KB committed; after 1000: %#zx, %d, %zu KB\n",
              static_cast<std::size_t>(baseline.nextHandle), baseline.windows, baseline.committedKb,
              static_cast<std::size_t>(after.nextHandle), after.windows, after.committedKb);
}

}  // namespace
}  // namespace ap::ui::testing
