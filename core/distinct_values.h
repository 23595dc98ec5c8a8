// Counts the distinct phone numbers and e-mail addresses of a conversion, as
// the service counts a segment, from every thread of the conversion at once.
// Each value is kept once, compactly: a phone as a number, an address as its
// text, plus a slot of eight bytes in an open hash table.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <vector>

#include "phone.h"
#include "text.h"

namespace ap {

class DistinctValues {
 public:
  void AddPhone(const PhoneDigits& phone);  // eleven digits, "7" first
  void AddEmail(TextView email);
  std::int64_t PhoneCount() const;
  std::int64_t EmailCount() const;

 private:
  // Values are spread over shards by their hash, each with its own lock, so
  // that threads seldom wait for one another.
  static constexpr int kShardBits = 6;
  struct PhoneShard {
    mutable std::mutex mutex;
    std::vector<std::uint64_t> slots;  // the number + 1; 0 for a free slot
    std::size_t count = 0;
  };
  struct EmailShard {
    mutable std::mutex mutex;
    std::vector<std::uint64_t> slots;  // hash bits above, the text's offset below; 0 for a free slot
    std::vector<char16_t> text;        // each address: its length in two units, then its units
    std::size_t count = 0;
  };
  std::array<PhoneShard, 1 << kShardBits> phones_;
  std::array<EmailShard, 1 << kShardBits> emails_;
};

}  // namespace ap
