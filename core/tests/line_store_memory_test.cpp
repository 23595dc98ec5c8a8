// The memory a LineStore holds, counted by this program's allocations: a
// program of its own, since it replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "core/line_store.h"

namespace {

std::atomic<std::size_t> liveBytes = 0;

// Each block starts with its size, kept in room enough for any alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  liveBytes += size;
  return static_cast<char*>(block) + kHeader;
}

void operator delete(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  liveBytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }
// The array forms too: a sanitizer's run-time library brings its own.
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* pointer) noexcept { operator delete(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace ap {
namespace {

// A run's log comes over to the window a store at a time, ten times a
// second, each store with what the run wrote meanwhile: from one line to
// several blocks' worth. However many the hand-overs, the log holds about
// what its lines take (their bytes and two words of index each), at most
// twice that and a block (4 MB) more, and some bookkeeping; a store that
// kept each hand-over's block held gigabytes for a few hundred of them.
TEST(LineStoreMemory, ManyHandOversTakeMemoryNearTheirLinesSize) {
  const std::string kLineEnd = ": телефон 79000000000, e-mail client@example.ru";
  const struct {
    int handOvers, linesEach;
  } cases[] = {{600, 1}, {300, 1000}, {20, 50000}};
  for (const auto& c : cases) {
    const std::size_t before = liveBytes;
    LineStore log;
    log.AddLine(u"Спасибо, что пользуетесь программой");
    std::size_t bytes = 0, lines = 0;
    for (int handOver = 0; handOver < c.handOvers; ++handOver) {
      LineStore piece;
      {
        std::string text;
        for (int line = 0; line < c.linesEach; ++line) {
          text += "Строка " + std::to_string(handOver * c.linesEach + line) + kLineEnd + "\n";
        }
        piece.Write(text);
        bytes += text.size();
        lines += static_cast<std::size_t>(c.linesEach);
      }
      log.Append(std::move(piece));
      const std::size_t held = liveBytes - before;
      ASSERT_LE(held, 2 * (bytes + lines * 2 * sizeof(std::size_t)) + (std::size_t{4} << 20) + 65536)
          << c.handOvers << " hand-overs of " << c.linesEach << " lines: after " << handOver + 1;
    }
    ASSERT_EQ(log.size(), lines + 1);
    EXPECT_EQ(log.Line(lines), "Строка " + std::to_string(lines - 1) + kLineEnd);
  }
}

// What makes a hand-over cheap for the window: a store's full blocks come
// over as they are, their lines where they were.
TEST(LineStoreMemory, AHandOversFullBlocksMoveWithoutACopy) {
  LineStore log, piece;
  log.Write("first\n");
  std::string text;
  for (int line = 0; line < 500000; ++line) text += "line " + std::to_string(line) + "\n";  // two blocks
  piece.Write(text);
  const char* firstLine = piece.Line(0).data();
  log.Append(std::move(piece));
  EXPECT_EQ(log.Line(1).data(), firstLine);
  EXPECT_EQ(log.Line(1), "line 0");
  EXPECT_EQ(log.size(), 500001u);
}

}  // namespace
}  // namespace ap
