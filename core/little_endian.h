// Numbers as ZIP archives and compound files store them: unsigned, least
// significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ap {

// The number of `size` bytes (1 to 8) at `at`; the caller sees that they lie in `bytes`.
inline std::uint64_t LittleEndian(std::string_view bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace ap
