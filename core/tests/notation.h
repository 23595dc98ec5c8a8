// Test texts written the way the rules are discussed: {CR}, {LF}, {TAB}, {SP},
// {NUL} and {Q} stand for code units 13, 10, 9, 32, 0 and the double quote.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>

#include "core/text.h"
#include "core/utf8.h"

namespace ap::testing {

inline Text Expand(TextView notation) {
  static const struct {
    TextView name;
    char16_t unit;
  } kNames[] = {{u"{CR}", 13}, {u"{LF}", 10}, {u"{TAB}", 9}, {u"{SP}", 32}, {u"{NUL}", 0}, {u"{Q}", 34}};
  Text out;
  for (std::size_t i = 0; i < notation.size();) {
    bool matched = false;
    for (const auto& name : kNames) {
      if (notation.substr(i, name.name.size()) == name.name) {
        out += name.unit;
        i += name.name.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += notation[i++];
  }
  return out;
}

inline StringList ExpandAll(std::initializer_list<TextView> notations) {
  StringList out;
  for (const TextView n : notations) out.push_back(Expand(n));
  return out;
}

}  // namespace ap::testing
