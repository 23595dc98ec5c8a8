#include "core/distinct_values.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/text_format.h"

namespace ap {
namespace {

PhoneDigits Phone(int n) {
  PhoneDigits digits;
  const Text text = Concat(u"79", 100000000 + n);
  std::copy(text.begin(), text.end(), digits.begin());
  return digits;
}

// Two threads, each with its own batch, meet overlapping ranges of values,
// more than a batch holds, each value twice; the tables grow many times over.
TEST(DistinctValues, CountsEachValueOnceAcrossBatchesAndThreads) {
  DistinctValues distinct;
  const auto meet = [&distinct](int from, int to) {
    DistinctValues::Batch batch(distinct);
    for (int round = 0; round < 2; ++round) {
      for (int n = from; n < to; ++n) {
        batch.AddPhone(Phone(n));
        batch.AddEmail(Concat(u"user", n, u"@example.ru"));
      }
    }
    batch.Flush();
  };
  std::thread other(meet, 100'000, 250'000);
  meet(0, 150'000);
  other.join();
  EXPECT_EQ(distinct.PhoneCount(), 250'000);
  EXPECT_EQ(distinct.EmailCount(), 250'000);
}

TEST(DistinctValues, AddressesDifferingInAnyUnitAreDifferent) {
  DistinctValues distinct;
  DistinctValues::Batch batch(distinct);
  for (const TextView email : {u"a@b", u"a@b ", u"A@b", u"a@в", u"a@b.ru", u"a@b.ru", u"a@b.r", u"@", u"@@"}) {
    batch.AddEmail(email);
  }
  batch.Flush();
  EXPECT_EQ(distinct.EmailCount(), 8);
  EXPECT_EQ(distinct.PhoneCount(), 0);
}

}  // namespace
}  // namespace ap
