// NormalizePhone on any value: empty, or eleven ASCII digits starting with 7
// whose last ten are ten digits at the start of the value's own (an
// extension after the number leaves out only digits at its end).
#include <algorithm>

#include "core/phone.h"
#include "fuzz_input.h"

using namespace ap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text value = fuzz::TextFromBytes(data, size);
  const Text phone = NormalizePhone(value);
  Text kept;
  bool plus = false;  // before the first digit
  for (const char16_t c : value) {
    if (c >= u'0' && c <= u'9') {
      kept += c;
    } else if (c == u'+' && kept.empty()) {
      plus = true;
    }
  }
  if (phone.empty()) {
    fuzz::Require(kept.size() != 10 || plus);
    return 0;
  }
  fuzz::Require(phone.size() == 11 && phone[0] == u'7');
  fuzz::Require(std::all_of(phone.begin(), phone.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }));
  fuzz::Require(kept.size() >= 10);
  const bool ten = !plus && phone.substr(1) == kept.substr(0, 10);
  const bool eleven = kept.size() >= 11 && (kept[0] == u'7' || kept[0] == u'8') && phone.substr(1) == kept.substr(1, 10);
  fuzz::Require(ten || eleven);
  return 0;
}
