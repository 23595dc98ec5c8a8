// SHA-256, as the platform provides it: the core asks, and the front ends
// give it a vetted implementation (OpenSSL on Linux, CNG on Windows).
#pragma once

#include <array>
#include <string_view>

namespace ap {

using Sha256Digest = std::array<unsigned char, 32>;

class Sha256 {
 public:
  // Called from several threads at once.
  virtual Sha256Digest Hash(std::string_view bytes) const = 0;

 protected:
  ~Sha256() = default;
};

// The digest as 64 lower-case hexadecimal digits.
inline void AppendHex(const Sha256Digest& digest, char* out) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (const unsigned char byte : digest) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0xF];
  }
}

}  // namespace ap
