#include "core/distinct_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/text_format.h"

namespace ap {
namespace {

// n below 900,000,000: eleven digits.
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

// Random values over a range from as wide as their number (few repeats) to
// a few dozen (nearly all repeats), met by several threads at once in
// uneven shares, against the size of a plain set of the same values.
TEST(DistinctValues, CountsAsAPlainSetOnRandomAndRepeatingValues) {
  struct Case {
    const char* name;
    int values;
    int range;
  };
  for (const Case& c : {Case{"few repeats", 300'000, 800'000'000}, Case{"about half repeats", 300'000, 250'000},
                        Case{"mostly repeats", 300'000, 5'000}, Case{"a few dozen values", 200'000, 37}}) {
    SCOPED_TRACE(c.name);
    constexpr int kThreads = 4;
    std::vector<std::vector<int>> phones(kThreads), emails(kThreads);
    std::set<int> phoneSet;
    std::set<std::u16string> emailSet;
    std::mt19937 random(static_cast<std::uint32_t>(c.range));
    std::uniform_int_distribution<int> value(0, c.range - 1), thread(0, 2 * kThreads - 1);
    for (int n = 0; n < c.values; ++n) {
      const int phone = value(random), email = value(random), to = thread(random) % kThreads;  // thread 0 twice as often
      phones[to].push_back(phone);
      emails[to].push_back(email);
      phoneSet.insert(phone);
      emailSet.insert(Concat(u"user", email, u"@example.ru"));
    }
    DistinctValues distinct;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        DistinctValues::Batch batch(distinct);
        for (std::size_t k = 0; k < phones[t].size(); ++k) {
          batch.AddPhone(Phone(phones[t][k]));
          batch.AddEmail(Concat(u"user", emails[t][k], u"@example.ru"));
        }
        batch.Flush();
      });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(distinct.PhoneCount(), static_cast<std::int64_t>(phoneSet.size()));
    EXPECT_EQ(distinct.EmailCount(), static_cast<std::int64_t>(emailSet.size()));
    // Counting again, as after more values, counts the same.
    EXPECT_EQ(distinct.PhoneCount(), static_cast<std::int64_t>(phoneSet.size()));
  }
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
