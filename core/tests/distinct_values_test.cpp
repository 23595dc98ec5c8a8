#include "core/distinct_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/text_format.h"
#include "core/utf8.h"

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
// uneven shares, against the size of a plain set of the same values; given
// as UTF-16 units and as UTF-8 bytes, as tables of either give them.
TEST(DistinctValues, CountsAsAPlainSetOnRandomAndRepeatingValues) {
  struct Case {
    const char* name;
    int values;
    int range;
  };
  const auto email = [](int n) { return Concat(u"user", n, u"@пример.рф"); };
  for (const bool utf8 : {false, true}) {
    for (const Case& c : {Case{"few repeats", 300'000, 800'000'000}, Case{"about half repeats", 300'000, 250'000},
                          Case{"mostly repeats", 300'000, 5'000}, Case{"a few dozen values", 200'000, 37}}) {
      SCOPED_TRACE(std::string(c.name) + (utf8 ? ", UTF-8" : ", UTF-16"));
      constexpr int kThreads = 4;
      std::vector<std::vector<int>> phones(kThreads), emails(kThreads);
      std::set<int> phoneSet;
      std::set<std::u16string> emailSet;
      std::mt19937 random(static_cast<std::uint32_t>(c.range));
      std::uniform_int_distribution<int> value(0, c.range - 1), thread(0, 2 * kThreads - 1);
      for (int n = 0; n < c.values; ++n) {
        const int phone = value(random), address = value(random), to = thread(random) % kThreads;  // thread 0 twice as often
        phones[to].push_back(phone);
        emails[to].push_back(address);
        phoneSet.insert(phone);
        emailSet.insert(email(address));
      }
      DistinctValues distinct;
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
          DistinctValues::Batch batch(distinct);
          for (std::size_t k = 0; k < phones[t].size(); ++k) {
            const PhoneDigits digits = Phone(phones[t][k]);
            if (utf8) {
              BasicPhoneDigits<char> bytes;
              std::copy(digits.begin(), digits.end(), bytes.begin());
              batch.AddPhone(bytes);
              batch.AddEmail(ToUtf8(email(emails[t][k])));
            } else {
              batch.AddPhone(digits);
              batch.AddEmail(email(emails[t][k]));
            }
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
}

// Texts that differ in one unit anywhere, in the words hashed eight bytes
// at a time and in the tail after them (lengths 7 to 9, bytes past ASCII
// included), are different addresses, as UTF-16 and as UTF-8 alike.
TEST(DistinctValues, AddressesDifferingInAnyUnitAreDifferent) {
  const TextView emails[] = {u"a@b",     u"a@b ",     u"A@b",      u"a@в",      u"a@b.ru",   u"a@b.ru",
                             u"a@b.r",   u"@",        u"@@",       u"ab@cd.e",  u"ab@cd.я",  u"ab@cd.ef",
                             u"ab@cd.ея", u"ab@cd.eя", u"ab@cd.efg", u"ab@cd.efя", u"яb@cd.efg"};
  for (const bool utf8 : {false, true}) {
    DistinctValues distinct;
    DistinctValues::Batch batch(distinct);
    for (const TextView email : emails) {
      if (utf8) {
        batch.AddEmail(ToUtf8(email));
      } else {
        batch.AddEmail(email);
      }
    }
    batch.Flush();
    EXPECT_EQ(distinct.EmailCount(), 16) << (utf8 ? "UTF-8" : "UTF-16");
    EXPECT_EQ(distinct.PhoneCount(), 0);
  }
}

// A surrogate without its partner goes into the file as U+FFFD: addresses
// that differ only in such surrogates, or in one and U+FFFD, are written
// alike and counted once; a whole pair is a character of its own.
TEST(DistinctValues, AddressesWrittenAlikeAreOne) {
  DistinctValues distinct;
  DistinctValues::Batch batch(distinct);
  for (const std::u16string_view email : {std::u16string_view(u"a\xD800@b.ru", 7), std::u16string_view(u"a\xDC01@b.ru", 7),
                                          std::u16string_view(u"a\uFFFD@b.ru"), std::u16string_view(u"a\U0001F600@b.ru")}) {
    batch.AddEmail(email);
  }
  batch.Flush();
  EXPECT_EQ(distinct.EmailCount(), 2);
}

}  // namespace
}  // namespace ap
