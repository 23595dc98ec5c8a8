// Paths given and shown as UTF-8, whatever the system's own form.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ap::platform {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8OfPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

}  // namespace ap::platform
