// Counts the distinct phone numbers and e-mail addresses of a conversion, as
// the service counts a segment, from every thread of the conversion. A phone
// is kept as its number, an address as a 128-bit fingerprint of its text (two
// of a billion addresses share one with a chance of about 1 in 10^20). The
// values are spread over shards by their hash and kept as they come; a
// shard that has gathered as many again as it held distinct is cut to its
// distinct values through a table sized once for it, a shard's share of the
// values, where inserting each value into one table as large as all of them
// would miss the cache at nearly every value. A shard holds at most about
// twice its distinct values, in room for up to twice as many again: 16 to 32
// bytes a phone, 32 to 64 an address. (Four times as many shards, each with
// its vectors, cost more than they spared under Wine.)
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "phone.h"
#include "text.h"

namespace ap {

class DistinctValues {
  static constexpr int kShardBits = 6;
  static constexpr std::size_t kShards = std::size_t{1} << kShardBits;

 public:
  // An address as a table keeps it; all zero stands for a free slot.
  struct Fingerprint {
    std::uint64_t high = 0, low = 0;
    bool operator==(const Fingerprint&) const = default;
  };

  // The values one thread meets, gathered by shard and added in batches: a
  // shard's table is then worked on while it is in the cache, and its lock
  // is taken once per batch instead of once per value.
  class Batch {
   public:
    explicit Batch(DistinctValues& into) : into_(into) {}
    void AddPhone(const PhoneDigits& phone);  // eleven digits, "7" first
    void AddPhone(const BasicPhoneDigits<char>& phone);
    void AddEmail(TextView email);
    void AddEmail(std::string_view email);  // in UTF-8
    // Adds what is gathered to the count; call it before the count is read.
    void Flush();

   private:
    template <typename Unit>
    void AddPhoneOf(const BasicPhoneDigits<Unit>& phone);
    template <typename Unit>
    void AddEmailOf(std::basic_string_view<Unit> email);
    template <typename Key>
    void Gather(std::array<std::vector<Key>, kShards>& shards, const Key& key, std::uint64_t hash);

    DistinctValues& into_;
    std::array<std::vector<std::uint64_t>, kShards> phones_;  // the number + 1: 0 is a free slot
    std::array<std::vector<Fingerprint>, kShards> emails_;
    std::size_t gathered_ = 0;
  };

  std::int64_t PhoneCount() const;
  std::int64_t EmailCount() const;

 private:
  template <typename Key>
  struct Shard {
    std::mutex mutex;
    std::vector<Key> keys;
    std::size_t distinct = 0;  // the first keys that differ from one another
  };
  template <typename Key>
  using Table = std::array<Shard<Key>, kShards>;
  template <typename Key>
  static void Add(Shard<Key>& shard, const std::vector<Key>& keys);
  template <typename Key>
  static void KeepDistinct(Shard<Key>& shard);
  template <typename Key>
  static std::int64_t Count(Table<Key>& table);

  // Counting cuts the shards to their distinct values, which leaves the count as it is.
  mutable Table<std::uint64_t> phones_;
  mutable Table<Fingerprint> emails_;
};

}  // namespace ap
