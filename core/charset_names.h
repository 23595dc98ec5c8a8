// The names files give their text's encoding: an HTML <meta charset>, an
// XML declaration, a vCard's CHARSET parameter.
#pragma once

#include <optional>
#include <string_view>

#include "input_decoding.h"

namespace ap {

// utf-8, windows-1251, utf-16 and their common spellings, in any letter
// case; nullopt for the encodings this program does not read.
std::optional<Encoding> EncodingOfCharset(std::string_view name);

}  // namespace ap
