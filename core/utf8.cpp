#include "utf8.h"

#include <algorithm>

#include "code_points.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ap {

char* EncodeUtf8(TextView text, char* out) {
  const char16_t* in = text.data();
  const char16_t* const end = in + text.size();
  while (in < end) {
#if defined(__SSE2__)
    // Runs of ASCII, which most of a table is, eight units at a time.
    if (end - in >= 8) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
        in += 8;
        out += 8;
        continue;
      }
    }
#endif
    // Otherwise the next eight units one by one (text of other scripts
    // would fail the test above at nearly every unit).
    for (const char16_t* const stop = std::min(end, in + 8); in < stop;) {
      const char16_t c = *in++;
      if (c < 0x80) {
        *out++ = static_cast<char>(c);
        continue;
      }
      char32_t value = c;
      if (IsHighSurrogate(c) && in < end && IsLowSurrogate(*in)) {
        value = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (*in++ - 0xDC00);
      } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
        value = kReplacement;  // a surrogate without its partner
      }
      const std::size_t size = Utf8Size(value);
      PutCodePoint(value, size, out);
      out += size;
    }
  }
  return out;
}

void AppendUtf8(TextView text, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + MaxUtf8Size(text.size()));
  char* const end = EncodeUtf8(text, out.data() + start);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

std::string ToUtf8(TextView text) {
  std::string out;
  AppendUtf8(text, out);
  return out;
}

}  // namespace ap
