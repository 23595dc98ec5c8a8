// HTML's named character references (&nbsp; &laquo; ...).
#pragma once

#include <optional>
#include <string_view>

namespace ap {

// The character `name` (without '&' and ';', in its exact letter case) stands for.
std::optional<char32_t> NamedCharacter(std::u16string_view name);

}  // namespace ap
