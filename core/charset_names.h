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

// The encoding name that an XML declaration (`<?xml version="1.0"
// encoding="windows-1251"?>`, up to its "?>") gives, as written; nullopt
// when it gives none (the text is UTF-8 or UTF-16 then), empty when the
// name is not quoted as XML quotes it.
std::optional<std::string_view> XmlDeclaredEncoding(std::string_view declaration);

}  // namespace ap
