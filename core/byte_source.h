// The bytes of one part of a file, handed out a piece at a time, so that a
// large part is never held whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ap {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `out`; 0 only at the end. Throws TableFileError.
  virtual std::size_t Read(char* out, std::size_t size) = 0;
};

// Bytes already in memory.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* out, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size());
    std::copy_n(bytes_.data(), count, out);
    bytes_.remove_prefix(count);
    return count;
  }

 private:
  std::string_view bytes_;
};

}  // namespace ap
