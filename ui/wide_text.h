// Texts cross into Win32 as wchar_t, which on Windows has the same 16-bit code
// units as the core's char16_t: the conversions only reinterpret.
#pragma once

#include <string>
#include <string_view>

#include "core/text.h"

namespace ap::ui {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

inline const wchar_t* WidePtr(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline TextView AsText(std::wstring_view wide) { return {reinterpret_cast<const char16_t*>(wide.data()), wide.size()}; }
inline Text ToText(std::wstring_view wide) { return Text(AsText(wide)); }

}  // namespace ap::ui
