// Fuzz bytes as UTF-16 text: each pair of bytes is one code unit, so every
// unit value, NUL and lone surrogates included, can appear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/text.h"

namespace ap::fuzz {

inline Text TextFromBytes(const std::uint8_t* data, std::size_t size) {
  Text text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  return text;
}

// A property that failed: libFuzzer keeps the input that shows it, and the
// line of the property says which.
inline void Require(bool holds, int line = __builtin_LINE()) {
  if (holds) return;
  std::fprintf(stderr, "property at line %d does not hold\n", line);
  std::abort();
}

}  // namespace ap::fuzz
