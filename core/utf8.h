// UTF-16 to UTF-8, as the result file and the console carry text.
#pragma once

#include <string>

#include "text.h"

namespace ap {

// Standard UTF-8; a surrogate pair becomes one four-byte sequence, and a
// surrogate without its partner becomes U+FFFD, so the output is always valid.
void AppendUtf8(TextView text, std::string& out);
std::string ToUtf8(TextView text);

}  // namespace ap
