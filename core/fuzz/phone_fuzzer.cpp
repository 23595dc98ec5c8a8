// NormalizePhone on any value: empty, or eleven ASCII digits starting with 7.
#include "core/phone.h"
#include "fuzz_input.h"

using namespace ap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text value = fuzz::TextFromBytes(data, size);
  const Text phone = NormalizePhone(value);
  const auto digits = std::count_if(value.begin(), value.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
  if (phone.empty()) {
    fuzz::Require(digits != 10);
    return 0;
  }
  fuzz::Require(phone.size() == 11 && phone[0] == u'7');
  fuzz::Require(std::all_of(phone.begin(), phone.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));
  fuzz::Require(digits == 10 || digits == 11);
  // The last ten digits of the value are the last ten of the number.
  Text kept;
  for (const char16_t c : value) {
    if (c >= u'0' && c <= u'9') kept += c;
  }
  fuzz::Require(phone.substr(1) == kept.substr(kept.size() - 10));
  return 0;
}
