#include "distinct_values.h"

#include <algorithm>
#include <cstring>
#include <future>

#include "background_job.h"
#include "code_points.h"
#include "input_decoding.h"
#include "utf8.h"

namespace ap {

namespace {

// Keys a shard gathers before it is first cut to its distinct ones.
constexpr std::size_t kFirstCut = 1024;
constexpr std::size_t kBatchSize = std::size_t{1} << 16;  // values gathered before they are added

std::uint64_t Mix(std::uint64_t x) {  // a 64-bit finaliser: every input bit reaches every output bit
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// Where probing for a key starts: phones by their number mixed, addresses by
// a fingerprint that is a hash already.
std::uint64_t HashOf(std::uint64_t number) { return Mix(number); }
std::uint64_t HashOf(const DistinctValues::Fingerprint& fingerprint) { return fingerprint.low; }
bool IsFree(std::uint64_t number) { return number == 0; }
bool IsFree(const DistinctValues::Fingerprint& fingerprint) { return fingerprint == DistinctValues::Fingerprint{}; }

// Two hashes of the text, eight bytes at a time, with different constants.
// A table's addresses are all UTF-16 or all UTF-8, so one text is always
// fingerprinted the same way.
template <typename Unit>
DistinctValues::Fingerprint FingerprintOf(std::basic_string_view<Unit> text) {
  constexpr std::size_t kPerWord = 8 / sizeof(Unit);
  std::uint64_t a = 0x9e3779b97f4a7c15ULL ^ text.size(), b = 0xc2b2ae3d27d4eb4fULL + text.size();
  std::size_t i = 0;
  for (; i + kPerWord <= text.size(); i += kPerWord) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    a = Mix(a ^ word) * 0x100000001b3ULL;
    b = Mix(b + word * 0x87c37b91114253d5ULL);
  }
  std::uint64_t tail = 0;
  for (std::size_t shift = 0; i < text.size(); ++i, shift += 8 * sizeof(Unit)) {
    tail |= std::uint64_t{UnitValue(text[i])} << shift;
  }
  DistinctValues::Fingerprint fingerprint{Mix(a ^ tail ^ 0x4cf5ad432745937fULL), Mix(b + tail * 0x52dce729ULL)};
  if (IsFree(fingerprint)) fingerprint.low = 1;
  return fingerprint;
}

}  // namespace

template <typename Key>
void DistinctValues::Batch::Gather(std::array<std::vector<Key>, kShards>& shards, const Key& key, std::uint64_t hash) {
  // The shard by the hash's top bits; the table's slot by its low ones.
  shards[hash >> (64 - kShardBits)].push_back(key);
  if (++gathered_ >= kBatchSize) Flush();
}

template <typename Unit>
void DistinctValues::Batch::AddPhoneOf(const BasicPhoneDigits<Unit>& phone) {
  std::uint64_t number = 0;
  for (std::size_t k = 1; k < phone.size(); ++k) number = number * 10 + static_cast<std::uint64_t>(phone[k] - '0');
  const std::uint64_t key = number + 1;
  Gather(phones_, key, HashOf(key));
}

void DistinctValues::Batch::AddPhone(const PhoneDigits& phone) { AddPhoneOf(phone); }
void DistinctValues::Batch::AddPhone(const BasicPhoneDigits<char>& phone) { AddPhoneOf(phone); }

namespace {

// Whether the file writes the text other than its units: a surrogate
// without its partner goes in as U+FFFD, so addresses that differ only in
// such surrogates are one address of the file.
bool HasLoneSurrogate(TextView text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (!IsHighSurrogate(c) && !IsLowSurrogate(c)) continue;
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

}  // namespace

template <typename Unit>
void DistinctValues::Batch::AddEmailOf(std::basic_string_view<Unit> email) {
  Fingerprint key;
  if constexpr (sizeof(Unit) == 1) {
    key = FingerprintOf(email);
  } else if (HasLoneSurrogate(email)) {  // rare: counted as written
    key = FingerprintOf(std::u16string_view(DecodeInput(ToUtf8(email), Encoding::Utf8)));
  } else {
    key = FingerprintOf(email);
  }
  Gather(emails_, key, key.high);
}

void DistinctValues::Batch::AddEmail(TextView email) { AddEmailOf(email); }
void DistinctValues::Batch::AddEmail(std::string_view email) { AddEmailOf(email); }

void DistinctValues::Batch::Flush() {
  for (std::size_t shard = 0; shard < kShards; ++shard) {
    if (!phones_[shard].empty()) Add(into_.phones_[shard], phones_[shard]);
    if (!emails_[shard].empty()) Add(into_.emails_[shard], emails_[shard]);
    phones_[shard].clear();
    emails_[shard].clear();
  }
  gathered_ = 0;
}

template <typename Key>
void DistinctValues::Add(Shard<Key>& shard, const std::vector<Key>& keys) {
  std::lock_guard lock(shard.mutex);
  shard.keys.insert(shard.keys.end(), keys.begin(), keys.end());
  if (shard.keys.size() >= 2 * shard.distinct + kFirstCut) KeepDistinct(shard);
}

// An open table of at least twice as many slots as keys, all zero (free) at first.
template <typename Key>
void DistinctValues::KeepDistinct(Shard<Key>& shard) {
  std::vector<Key>& keys = shard.keys;
  std::size_t capacity = 64;
  while (capacity < 2 * keys.size()) capacity *= 2;
  std::vector<Key> slots(capacity);
  const std::size_t mask = capacity - 1;
  std::size_t kept = 0;
  for (const Key& key : keys) {
    std::size_t at = static_cast<std::size_t>(HashOf(key)) & mask;
    while (!IsFree(slots[at]) && !(slots[at] == key)) at = (at + 1) & mask;
    if (IsFree(slots[at])) {
      slots[at] = key;
      keys[kept++] = key;
    }
  }
  keys.resize(kept);
  shard.distinct = kept;
}

// What the shards gathered since they were last cut is cut here, while the
// run waits for the count: on every core, a share of the shards each.
template <typename Key>
std::int64_t DistinctValues::Count(Table<Key>& table) {
  const std::size_t jobs = std::min<std::size_t>(UsableCores(), kShards);
  const auto countShare = [&table, jobs](std::size_t first) {
    std::size_t count = 0;
    for (std::size_t k = first; k < kShards; k += jobs) {
      Shard<Key>& shard = table[k];
      std::lock_guard lock(shard.mutex);
      if (shard.keys.size() > shard.distinct) KeepDistinct(shard);
      count += shard.distinct;
    }
    return count;
  };
  std::vector<std::future<std::size_t>> shares;
  for (std::size_t first = 1; first < jobs; ++first) {
    shares.push_back(StartJob([&countShare, first] { return countShare(first); }));
  }
  std::size_t count = countShare(0);
  for (std::future<std::size_t>& share : shares) count += share.get();
  return static_cast<std::int64_t>(count);
}

std::int64_t DistinctValues::PhoneCount() const { return Count(phones_); }
std::int64_t DistinctValues::EmailCount() const { return Count(emails_); }

}  // namespace ap
