// UTF-16 to UTF-8, as the result file and the console carry text.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "text.h"

namespace ap {

// The most bytes that EncodeUtf8 writes for a text of `units` code units.
constexpr std::size_t MaxUtf8Size(std::size_t units) { return units * 3; }

// Standard UTF-8; a surrogate pair becomes one four-byte sequence, and a
// surrogate without its partner becomes U+FFFD, so the output is always valid.
// Writes at most MaxUtf8Size(text.size()) bytes and returns the end.
char* EncodeUtf8(TextView text, char* out);

void AppendUtf8(TextView text, std::string& out);
std::string ToUtf8(TextView text);

// Copies `bytes` to `to` and returns the end. The pieces of result rows and
// log lines are mostly a few bytes long, which fixed-size copies (two of them
// overlapping) move without a call to the library's memmove.
inline char* CopyBytes(std::string_view bytes, char* to) {
  const char* from = bytes.data();
  const std::size_t n = bytes.size();
  if (n >= 8 && n <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4 && n < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n < 4) {
    for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

// A growing byte buffer that, unlike std::string, does not clear what it is
// about to overwrite: the encoder writes straight into it.
class ByteBuffer {
 public:
  void Append(std::string_view bytes) { CopyBytes(bytes, Extend(bytes.size())); }
  void AppendUtf8(TextView text) {
    char* const at = Room(MaxUtf8Size(text.size()));  // may move the data: before data_ is read
    size_ = static_cast<std::size_t>(EncodeUtf8(text, at) - data_.get());
  }
  // Adds `count` bytes for the caller to fill; returns where they go.
  char* Extend(std::size_t count) {
    char* const at = Room(count);
    size_ += count;
    return at;
  }
  // Makes room for `capacity` bytes in all, so that filling it copies nothing.
  void Reserve(std::size_t capacity) {
    if (capacity > size_) Room(capacity - size_);
  }
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

 private:
  // Room for `extra` more bytes; returns where they go.
  char* Room(std::size_t extra) {
    if (capacity_ - size_ < extra) {
      const std::size_t capacity = std::max(size_ + extra, capacity_ * 2);
      std::unique_ptr<char[]> data(new char[capacity]);
      std::copy(data_.get(), data_.get() + size_, data.get());
      data_ = std::move(data);
      capacity_ = capacity;
    }
    return data_.get() + size_;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace ap
