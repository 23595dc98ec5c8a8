#include "distinct_values.h"

#include <algorithm>
#include <functional>

namespace ap {

namespace {

constexpr std::size_t kFirstCapacity = 64;
constexpr int kOffsetBits = 40;  // offsets into a shard's text, up to a trillion units
constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;

// Grows a table at three quarters full.
bool Crowded(std::size_t count, std::size_t capacity) { return 4 * (count + 1) > 3 * capacity; }

std::uint64_t Mix(std::uint64_t x) {  // a 64-bit finaliser: every input bit reaches every output bit
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

std::uint64_t HashOf(TextView text) { return Mix(std::hash<TextView>{}(text)); }

// Where a hash's probing starts in a table of `capacity` slots (a power of two).
std::size_t Home(std::uint64_t hash, std::size_t capacity) { return static_cast<std::size_t>(hash) & (capacity - 1); }

}  // namespace

void DistinctValues::AddPhone(const PhoneDigits& phone) {
  std::uint64_t number = 0;
  for (std::size_t k = 1; k < phone.size(); ++k) number = number * 10 + static_cast<std::uint64_t>(phone[k] - u'0');
  const std::uint64_t hash = Mix(number);
  PhoneShard& shard = phones_[hash >> (64 - kShardBits)];
  const std::uint64_t value = number + 1;

  std::lock_guard lock(shard.mutex);
  if (shard.slots.empty() || Crowded(shard.count, shard.slots.size())) {
    std::vector<std::uint64_t> slots(std::max(kFirstCapacity, 2 * shard.slots.size()), 0);
    for (const std::uint64_t old : shard.slots) {
      if (old == 0) continue;
      std::size_t at = Home(Mix(old - 1), slots.size());
      while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
      slots[at] = old;
    }
    shard.slots = std::move(slots);
  }
  std::size_t at = Home(hash, shard.slots.size());
  for (; shard.slots[at] != 0; at = (at + 1) & (shard.slots.size() - 1)) {
    if (shard.slots[at] == value) return;
  }
  shard.slots[at] = value;
  ++shard.count;
}

void DistinctValues::AddEmail(TextView email) {
  const std::uint64_t hash = HashOf(email);
  EmailShard& shard = emails_[hash >> (64 - kShardBits)];
  // A slot keeps the hash's bits above the offset, to pass most others by
  // without reading their text; offset 0 is never used, so 0 marks a free slot.
  const std::uint64_t tag = hash & ~kOffsetMask;
  const auto textAt = [&shard](std::uint64_t slot) {
    const std::size_t offset = static_cast<std::size_t>(slot & kOffsetMask);
    const std::size_t size = std::size_t{shard.text[offset - 2]} << 16 | shard.text[offset - 1];
    return TextView(shard.text.data() + offset, size);
  };

  std::lock_guard lock(shard.mutex);
  if (shard.slots.empty() || Crowded(shard.count, shard.slots.size())) {
    std::vector<std::uint64_t> slots(std::max(kFirstCapacity, 2 * shard.slots.size()), 0);
    for (const std::uint64_t old : shard.slots) {
      if (old == 0) continue;
      std::size_t at = Home(HashOf(textAt(old)), slots.size());
      while (slots[at] != 0) at = (at + 1) & (slots.size() - 1);
      slots[at] = old;
    }
    shard.slots = std::move(slots);
  }
  std::size_t at = Home(hash, shard.slots.size());
  for (; shard.slots[at] != 0; at = (at + 1) & (shard.slots.size() - 1)) {
    if ((shard.slots[at] & ~kOffsetMask) == tag && textAt(shard.slots[at]) == email) return;
  }
  const std::size_t size = email.size();
  shard.text.push_back(static_cast<char16_t>(size >> 16));
  shard.text.push_back(static_cast<char16_t>(size & 0xFFFF));
  shard.slots[at] = tag | shard.text.size();
  shard.text.insert(shard.text.end(), email.begin(), email.end());
  ++shard.count;
}

std::int64_t DistinctValues::PhoneCount() const {
  std::size_t count = 0;
  for (const PhoneShard& shard : phones_) {
    std::lock_guard lock(shard.mutex);
    count += shard.count;
  }
  return static_cast<std::int64_t>(count);
}

std::int64_t DistinctValues::EmailCount() const {
  std::size_t count = 0;
  for (const EmailShard& shard : emails_) {
    std::lock_guard lock(shard.mutex);
    count += shard.count;
  }
  return static_cast<std::int64_t>(count);
}

}  // namespace ap
