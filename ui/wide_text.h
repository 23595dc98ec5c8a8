// Texts cross into Win32 as wchar_t, which on Windows has the same 16-bit code
// units as the core's char16_t: the conversions only reinterpret. UTF-8 (the
// log's lines, files) is decoded by the system.
#pragma once

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/text.h"

namespace ap::ui {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 text is UTF-16");

inline const wchar_t* WidePtr(const Text& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline TextView AsText(std::wstring_view wide) { return {reinterpret_cast<const char16_t*>(wide.data()), wide.size()}; }
inline Text ToText(std::wstring_view wide) { return Text(AsText(wide)); }
inline std::filesystem::path ToPath(const Text& text) { return std::filesystem::path(WidePtr(text)); }
inline Text FromPath(const std::filesystem::path& path) { return ToText(path.native()); }

// UTF-8 as the system decodes it, appended: never more code units than bytes.
inline void AppendFromUtf8(Text& out, std::string_view utf8) {
  if (utf8.empty()) return;
  const std::size_t start = out.size();
  out.resize(start + utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                         reinterpret_cast<wchar_t*>(out.data() + start), static_cast<int>(utf8.size()));
  out.resize(start + static_cast<std::size_t>(std::max(length, 0)));
}

inline Text FromUtf8(std::string_view utf8) {
  Text text;
  AppendFromUtf8(text, utf8);
  return text;
}

}  // namespace ap::ui
