// NormalizePhone on any value: empty, or eleven ASCII digits starting with 7
// whose last ten are ten digits at the start of the value's own (an
// extension after the number leaves out only digits at its end). The value
// rules read its UTF-8 as they read its units, and stay within any bytes,
// UTF-8 or not.
#include <algorithm>
#include <array>
#include <string>

#include "core/cell_values.h"
#include "core/email.h"
#include "core/phone.h"
#include "core/utf8.h"
#include "fuzz_input.h"

using namespace ap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Text value = fuzz::TextFromBytes(data, size);
  const Text phone = NormalizePhone(value);

  const std::string utf8 = ToUtf8(value);
  BasicPhoneDigits<char> digits;
  fuzz::Require(NormalizePhoneInto(utf8, digits) ? ToUtf8(phone) == std::string(digits.begin(), digits.end()) : phone.empty());
  fuzz::Require(IsScientificNumber(utf8) == IsScientificNumber(value));
  fuzz::Require(ToUtf8(AddressOf(value)) == AddressOf(utf8));
  fuzz::Require(IsValidEmail(utf8) == IsValidEmail(value));
  // A cell's values, from its units and from its UTF-8: the same.
  CellValues wideValues;
  BasicCellValues<char> narrowValues;
  const std::array<TextView, 1> wideCell = {value};
  const std::array<std::string_view, 1> narrowCell = {utf8};
  const std::array<std::size_t, 1> source = {0};
  for (const ColumnKind kind : {ColumnKind::Phone, ColumnKind::Email}) {
    const auto& wide = wideValues.Split(wideCell, source, kind);
    const auto& narrow = narrowValues.Split(narrowCell, source, kind);
    fuzz::Require(wide.size() == narrow.size());
    for (std::size_t k = 0; k < wide.size() && k < narrow.size(); ++k) fuzz::Require(ToUtf8(wide[k]) == narrow[k]);
  }
  // Bytes that are no UTF-8 (a table's are checked before, but the rules
  // must stay within any): the sanitizers watch these calls.
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  NormalizePhoneInto(raw, digits);
  IsScientificNumber(raw);
  IsValidEmail(AddressOf(raw));
  const std::array<std::string_view, 1> rawCell = {raw};
  narrowValues.Split(rawCell, source, ColumnKind::Phone);
  narrowValues.Split(rawCell, source, ColumnKind::Email);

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
