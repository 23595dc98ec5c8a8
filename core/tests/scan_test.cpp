#include "core/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace ap {
namespace {

// The searches go sixteen bytes, a word or a unit at a time depending on
// where they start and how much is left: a target at every position, from
// every start, gives what a plain search gives, for bytes and units alike.
template <typename Unit>
void ExpectSearchesAsPlainOnes() {
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t target = 0; target <= size; ++target) {
      std::basic_string<Unit> text(size, static_cast<Unit>('a'));
      // A unit whose low byte is a target's, which a bytewise compare of UTF-16 would take for it.
      if (size > 0) text[0] = static_cast<Unit>(sizeof(Unit) == 2 ? 0x0A22 : 'b');
      if (target < size) text[target] = '\n';
      const std::basic_string_view<Unit> view(text);
      for (std::size_t from = 0; from <= size; ++from) {
        const std::size_t plain = std::min(view.find_first_of(std::basic_string<Unit>{'"', '\r', '\n'}, from), size);
        EXPECT_EQ(scan::FindAnyOf<Unit>(view, from, '"', '\r', '\n'), plain) << size << " " << target << " " << from;
        EXPECT_EQ(scan::FindEither<Unit>(view, from, '\r', '\n'), plain) << size << " " << target << " " << from;
      }
    }
  }
}

TEST(Scan, FindsWhatAPlainSearchFindsFromEveryStart) {
  ExpectSearchesAsPlainOnes<char>();
  ExpectSearchesAsPlainOnes<char16_t>();
}

}  // namespace
}  // namespace ap
